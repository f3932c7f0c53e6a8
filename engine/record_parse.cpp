/*
 * Decodes the parts of an NTFS FILE record from raw bytes into small structs that the caller owns,
 * sharing no state between calls. A record is first checked for its signature, then has its fixups
 * applied, and only then are its attributes read, because until that point the end of each stride
 * holds substituted words. ParseAttributeHeader builds the view that the standard-information and
 * run-list parsers work from, while the name and attribute-list parsers take the value bytes
 * directly.
 */
#include "record_parse.h"

#include <cstring>

#include "le_bytes.h"

namespace dorvale {

namespace {

namespace rec = ntfs::record;
namespace res = ntfs::resident;
namespace nonres = ntfs::nonresident;

constexpr uint64_t kRealSizeMask = 0xffffffffffffULL;

// One pass over a run list; stores the runs when `runs` is given.
bool WalkRuns(const uint8_t* list, size_t size, TRunSummary& s, std::vector<TDATA_RUN>* runs) {
    size_t pos = 0;
    bool first = true;
    while (pos < size && list[pos] != 0) {
        // The low half of the first byte gives the width of the length, the high half that of the
        // offset. Bytes 21 10 00 FF mean one and two bytes: length 16, raw offset FF00,
        // sign-extended to -256.
        const unsigned L = list[pos] & 0x0F;
        const unsigned O = list[pos] >> 4;
        if (L > 8 || O > 8 || !InBounds(size, pos + 1, L + O)) return false;
        uint64_t length = 0;
        for (unsigned i = 0; i < L; ++i) length |= static_cast<uint64_t>(list[pos + 1 + i]) << (8 * i);
        uint64_t raw = 0;
        for (unsigned i = 0; i < O; ++i) raw |= static_cast<uint64_t>(list[pos + 1 + L + i]) << (8 * i);
        int64_t offset = 0;
        if (O > 0) {
            // Eight bytes already fill the value, and a shift by 64 would be undefined.
            if (O < 8 && (raw >> (8 * O - 1)) & 1) raw |= ~0ULL << (8 * O);
            offset = static_cast<int64_t>(raw);
        }
        ++s.NumDataRuns;
        // A run without offset bytes is sparse: it counts as a run but occupies no clusters.
        if (O > 0 && !(first && offset < 0)) s.TotDataRunClusters += static_cast<uint32_t>(length);
        if (runs) runs->push_back({length, offset, !first});
        first = false;
        pos += 1 + L + O;
    }
    return true;
}

}  // namespace

bool IsFileRecord(const uint8_t* record, size_t R) {
    return R >= rec::kHeaderSize && std::memcmp(record + rec::kSignature, "FILE", rec::kSignatureSize) == 0;
}

bool ApplyFixups(uint8_t* record, size_t R) {
    // These reads are unchecked, so IsFileRecord must have accepted the record first.
    const size_t o = ReadU16(record + rec::kUsaOffset);
    const size_t n = ReadU16(record + rec::kUsaCount);
    // Word 0 is the check value, so replacements start at 1. In a 1024-byte record with count 3,
    // words 1 and 2 go to bytes 510 and 1022; the third would land at 1534 and ends the loop.
    for (size_t i = 1; i <= n; ++i) {
        const size_t end = i * rec::kFixupStride;
        if (end - 2 >= R) break;
        const size_t src = o + 2 * i;
        if (!InBounds(R, src, 2)) return false;
        record[end - 2] = record[src];
        record[end - 1] = record[src + 1];
    }
    return true;
}

bool ParseAttributeHeader(const uint8_t* a, uint32_t length, TAttributeView& v) {
    if (length < res::kHeaderSize) return false;
    v.Bytes = a;
    v.Length = length;
    v.NonResident = a[ntfs::attribute::kNonResident] == 1;
    v.Named = a[ntfs::attribute::kNameLength] != 0;
    if (v.NonResident && length < nonres::kHeaderSize) return false;
    v.ValueLength = ReadU32(a + res::kValueLength);
    const uint16_t valueOffset = ReadU16(a + res::kValueOffset);
    // A value that does not fit is no failure here; Value stays null and the value's parser must
    // test the flag.
    v.ResidentValueFits = InBounds(length, valueOffset, v.ValueLength);
    v.Value = v.ResidentValueFits ? a + valueOffset : nullptr;
    return true;
}

bool ParseStandardInformation(const TAttributeView& attr, TStandardInfo& info) {
    if (!attr.ResidentValueFits || attr.ValueLength < ntfs::std_info::kMinSize) return false;
    info.ModifiedTicks = ReadU64(attr.Value + ntfs::std_info::kModified);
    info.Attributes = ReadU32(attr.Value + ntfs::std_info::kFileAttributes);
    return true;
}

bool ParseFileName(const uint8_t* value, size_t valueLen, TFileNameView& fn) {
    namespace fnv = ntfs::file_name;
    if (valueLen < fnv::kName) return false;
    fn.ParentRef = ReadU64(value + fnv::kParentReference);
    fn.NameLength = value[fnv::kNameLength];
    fn.Namespace = value[fnv::kNamespace];
    // The length counts UTF-16 units, hence the doubling. At most 255 units fit the byte, leaving
    // room for the terminator in Name.
    if (!InBounds(valueLen, fnv::kName, 2 * static_cast<size_t>(fn.NameLength))) return false;
    for (size_t i = 0; i < fn.NameLength; ++i)
        fn.Name[i] = static_cast<char16_t>(ReadU16(value + fnv::kName + 2 * i));
    fn.Name[fn.NameLength] = 0;
    return true;
}

bool ParseAttributeList(const uint8_t* value, size_t valueLen, std::vector<TATTRIB_RECORD>& out) {
    out.clear();
    namespace entry = ntfs::list_entry;
    size_t pos = 0;
    while (pos < valueLen) {
        if (!InBounds(valueLen, pos, entry::kLength)) return false;
        const uint32_t type = ReadU32(value + pos + entry::kType);
        // Tested before the full entry size is required, so a short end marker at the tail is
        // accepted.
        if (type == kAttrEnd) break;
        if (!InBounds(valueLen, pos, entry::kMinSize)) return false;
        const uint16_t length = ReadU16(value + pos + entry::kLength);
        // A zero length would never advance the position.
        if (length == 0) break;
        out.push_back({type, ReadU64(value + pos + entry::kReference)});
        pos += length;
    }
    return true;
}

bool ParseNonResidentData(const TAttributeView& attr, TRunSummary& s, std::vector<TDATA_RUN>* runs) {
    s = TRunSummary{};
    s.LowestVcn = static_cast<int64_t>(ReadU64(attr.Bytes + nonres::kLowestVcn));
    s.RealSize = ReadU64(attr.Bytes + nonres::kRealSize) & kRealSizeMask;
    const uint16_t runOffset = ReadU16(attr.Bytes + nonres::kRunListOffset);
    if (runOffset > attr.Length) return false;
    const uint8_t* list = attr.Bytes + runOffset;
    const size_t size = attr.Length - runOffset;
    // The first walk checks the whole list and counts it, so `runs` stays untouched when the list
    // is broken or empty. The second walk uses its own summary to avoid doubling the counts.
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
            size = ReadU64(attr.Bytes + ntfs::nonresident::kInitializedSize);
            // False merely stops the search at the first match, so ForEachAttribute's result is
            // ignored.
            return false;
        }
        return true;
    });
    return size;
}

}  // namespace dorvale
