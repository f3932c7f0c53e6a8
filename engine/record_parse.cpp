#include "record_parse.h"

#include <cstring>

#include "le_bytes.h"

namespace dorvale {

namespace {

constexpr size_t kRecordHeaderSize = 0x30;
constexpr uint32_t kResidentHeaderSize = 0x18;
constexpr uint32_t kNonResidentHeaderSize = 0x40;
constexpr size_t kFileNameHeaderSize = 0x42;
constexpr size_t kAttributeListEntrySize = 0x18;
constexpr uint64_t kRealSizeMask = 0xffffffffffffULL;

// One pass over a run list; stores the runs when `runs` is given.
bool WalkRuns(const uint8_t* list, size_t size, TRunSummary& s, std::vector<TDATA_RUN>* runs) {
    size_t pos = 0;
    bool first = true;
    while (pos < size && list[pos] != 0) {
        const unsigned L = list[pos] & 0x0F;
        const unsigned O = list[pos] >> 4;
        if (L > 8 || O > 8 || !InBounds(size, pos + 1, L + O)) return false;
        uint64_t length = 0;
        for (unsigned i = 0; i < L; ++i) length |= static_cast<uint64_t>(list[pos + 1 + i]) << (8 * i);
        uint64_t raw = 0;
        for (unsigned i = 0; i < O; ++i) raw |= static_cast<uint64_t>(list[pos + 1 + L + i]) << (8 * i);
        int64_t offset = 0;
        if (O > 0) {
            if (O < 8 && (raw >> (8 * O - 1)) & 1) raw |= ~0ULL << (8 * O);
            offset = static_cast<int64_t>(raw);
        }
        ++s.NumDataRuns;
        if (O > 0 && !(first && offset < 0)) s.TotDataRunClusters += static_cast<uint32_t>(length);
        if (runs) runs->push_back({length, offset, !first});
        first = false;
        pos += 1 + L + O;
    }
    return true;
}

}  // namespace

bool IsFileRecord(const uint8_t* record, size_t R) {
    return R >= kRecordHeaderSize && std::memcmp(record, "FILE", 4) == 0;
}

bool ApplyFixups(uint8_t* record, size_t R) {
    constexpr size_t kStride = 512;
    const size_t o = ReadU16(record + 0x04);
    const size_t n = ReadU16(record + 0x06);
    for (size_t i = 1; i <= n; ++i) {
        const size_t end = i * kStride;
        if (end - 2 >= R) break;
        const size_t src = o + 2 * i;
        if (!InBounds(R, src, 2)) return false;
        record[end - 2] = record[src];
        record[end - 1] = record[src + 1];
    }
    return true;
}

bool ParseAttributeHeader(const uint8_t* attr, uint32_t length, TAttributeView& v) {
    if (length < kResidentHeaderSize) return false;
    v.Bytes = attr;
    v.Length = length;
    v.NonResident = attr[0x08] == 1;
    v.Named = attr[0x09] != 0;
    if (v.NonResident && length < kNonResidentHeaderSize) return false;
    v.ValueLength = ReadU32(attr + 0x10);
    const uint16_t valueOffset = ReadU16(attr + 0x14);
    v.ResidentValueFits = InBounds(length, valueOffset, v.ValueLength);
    v.Value = v.ResidentValueFits ? attr + valueOffset : nullptr;
    return true;
}

bool ParseStandardInformation(const TAttributeView& attr, TStandardInfo& info) {
    if (!attr.ResidentValueFits || attr.ValueLength < 0x24) return false;
    info.ModifiedTicks = ReadU64(attr.Value + 0x08);
    info.Attributes = ReadU32(attr.Value + 0x20);
    return true;
}

bool ParseFileName(const uint8_t* value, size_t valueLen, TFileNameView& fn) {
    if (valueLen < kFileNameHeaderSize) return false;
    fn.ParentRef = ReadU64(value);
    fn.NameLength = value[0x40];
    fn.Namespace = value[0x41];
    if (!InBounds(valueLen, kFileNameHeaderSize, 2 * static_cast<size_t>(fn.NameLength))) return false;
    for (size_t i = 0; i < fn.NameLength; ++i)
        fn.Name[i] = static_cast<char16_t>(ReadU16(value + kFileNameHeaderSize + 2 * i));
    fn.Name[fn.NameLength] = 0;
    return true;
}

bool ParseAttributeList(const uint8_t* value, size_t valueLen, std::vector<TATTRIB_RECORD>& out) {
    out.clear();
    size_t pos = 0;
    while (pos < valueLen) {
        if (!InBounds(valueLen, pos, 4)) return false;
        const uint32_t type = ReadU32(value + pos);
        if (type == 0xFFFFFFFF) break;
        if (!InBounds(valueLen, pos, kAttributeListEntrySize)) return false;
        const uint16_t length = ReadU16(value + pos + 4);
        if (length == 0) break;
        out.push_back({type, ReadU64(value + pos + 0x10)});
        pos += length;
    }
    return true;
}

bool ParseNonResidentData(const TAttributeView& attr, TRunSummary& s, std::vector<TDATA_RUN>* runs) {
    s = TRunSummary{};
    s.LowestVcn = static_cast<int64_t>(ReadU64(attr.Bytes + 0x10));
    s.RealSize = ReadU64(attr.Bytes + 0x30) & kRealSizeMask;
    const uint16_t runOffset = ReadU16(attr.Bytes + 0x20);
    if (runOffset > attr.Length) return false;
    const uint8_t* list = attr.Bytes + runOffset;
    const size_t size = attr.Length - runOffset;
    if (!WalkRuns(list, size, s, nullptr)) return false;
    if (runs && s.NumDataRuns > 0) {
        runs->clear();
        runs->reserve(static_cast<size_t>(s.NumDataRuns));
        TRunSummary again;
        WalkRuns(list, size, again, runs);
    }
    return true;
}

}  // namespace dorvale

namespace dorvale {

uint64_t UnnamedDataInitializedSize(const uint8_t* record, size_t R) {
    uint64_t size = 0;
    ForEachAttribute(record, R, [&](uint32_t type, const TAttributeView& attr) {
        if (type == kAttrData && attr.NonResident && !attr.Named) {
            size = ReadU64(attr.Bytes + 0x38);
            return false;
        }
        return true;
    });
    return size;
}

}  // namespace dorvale
