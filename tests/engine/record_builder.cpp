/*
 * Builds the bytes of NTFS file records for tests. The chained calls encode attributes one by one
 * and append them, in call order, to a list held by the builder; the record header fields are kept
 * beside it. BuildFixedUp then lays out header, attributes and end marker in a zeroed buffer and
 * saves the sector ends, and Build stamps the update sequence number over those ends to give the
 * on-disk form. Both are const, so one builder can produce either form repeatedly.
 */
#include "record_builder.h"

#include <stdexcept>

#include "le_bytes.h"

namespace dorvale::test {

namespace {

constexpr size_t kUsaOffset = 0x30;
constexpr size_t kResidentNameOffset = 0x18;
constexpr size_t kNonResidentNameOffset = 0x40;
constexpr size_t kFileNameValueSize = 0x42;
constexpr size_t kStandardInfoValueSize = 0x48;
constexpr size_t kListEntryNameOffset = 0x1A;

// Rounds up to a multiple of 8 and leaves multiples as they are: 26 becomes 32, 32 stays 32.
size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }

// Zero still takes one byte. For 300 the loop sees 300 >> 8 = 1 and goes on to n = 2, where 300 >>
// 16 is 0. Stopping at 8 also avoids a shift by 64 bits, which is undefined.
unsigned UnsignedBytes(uint64_t v) {
    unsigned n = 1;
    while (n < 8 && (v >> (8 * n)) != 0) ++n;
    return n;
}

// The top bit of the last byte is the sign, so 127 fits one byte but 128 needs two: a lone 0x80
// would read back as -128. Eight bytes are handled outside the loop because the bounds for n = 8
// would overflow int64_t.
unsigned SignedBytes(int64_t v) {
    for (unsigned n = 1; n < 8; ++n) {
        const int64_t lo = -(int64_t{1} << (8 * n - 1));
        const int64_t hi = (int64_t{1} << (8 * n - 1)) - 1;
        if (v >= lo && v <= hi) return n;
    }
    return 8;
}

// Writes UTF-16 little-endian units without a terminator. The caller must have sized the buffer;
// an empty name touches nothing.
void PutName(std::vector<uint8_t>& out, size_t at, std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i) WriteU16(&out[at + 2 * i], name[i]);
}

std::vector<uint8_t> ResidentAttribute(uint32_t type, const std::vector<uint8_t>& value,
                                       std::u16string_view name) {
    // The value follows the name at the next multiple of 8: offset 24 without a name, 32 with a
    // one-letter name (24 + 2 = 26, rounded up).
    const size_t valueOffset = Align8(kResidentNameOffset + 2 * name.size());
    std::vector<uint8_t> a(Align8(valueOffset + value.size()), 0);
    WriteU32(&a[0x00], type);
    // This length includes the padding, because a reader steps to the next attribute by it. The
    // exact value length goes to 0x10: 7 bytes at offset 24 give 32 here and 7 there.
    WriteU32(&a[0x04], static_cast<uint32_t>(a.size()));
    a[0x09] = static_cast<uint8_t>(name.size());
    WriteU16(&a[0x0A], kResidentNameOffset);
    WriteU32(&a[0x10], static_cast<uint32_t>(value.size()));
    WriteU16(&a[0x14], static_cast<uint16_t>(valueOffset));
    PutName(a, kResidentNameOffset, name);
    std::copy(value.begin(), value.end(), a.begin() + static_cast<ptrdiff_t>(valueOffset));
    return a;
}

// Sparse runs count too, since they cover cluster numbers of the stream although they occupy no
// disk space.
uint64_t TotalClusters(const std::vector<TRunSpec>& runs) {
    uint64_t n = 0;
    for (const TRunSpec& r : runs) n += r.Length;
    return n;
}

}  // namespace

// A run of 300 clusters at offset 100 becomes 12 2C 01 64 in hex: one offset byte and two length
// bytes in the header, then the length, then the offset, low bytes first. Offsets are written as
// given, so from the second run on the caller must pass the difference from the previous run's
// start.
std::vector<uint8_t> EncodeRunList(const std::vector<TRunSpec>& runs) {
    std::vector<uint8_t> out;
    for (const TRunSpec& r : runs) {
        const unsigned L = UnsignedBytes(r.Length);
        // Zero offset bytes is how a run list marks a sparse run, so the Offset of such a run is
        // ignored.
        const unsigned O = r.Sparse ? 0 : SignedBytes(r.Offset);
        out.push_back(static_cast<uint8_t>((O << 4) | L));
        for (unsigned i = 0; i < L; ++i) out.push_back(static_cast<uint8_t>(r.Length >> (8 * i)));
        // The unsigned copy yields the two's complement bytes of a negative offset: -2 in one byte
        // is FE.
        const uint64_t raw = static_cast<uint64_t>(r.Offset);
        for (unsigned i = 0; i < O; ++i) out.push_back(static_cast<uint8_t>(raw >> (8 * i)));
    }
    // A zero header byte ends the list, so an empty list encodes as that single byte.
    out.push_back(0);
    return out;
}

TRecordBuilder::TRecordBuilder(uint32_t recordSize, uint32_t sectorSize)
    : FR(recordSize), FSector(sectorSize) {}

TRecordBuilder& TRecordBuilder::Flags(uint16_t flags) {
    FFlags = flags;
    return *this;
}

TRecordBuilder& TRecordBuilder::LinkCount(uint16_t count) {
    FLinkCount = count;
    return *this;
}

// A nonzero reference makes this an extension record of the one it names.
TRecordBuilder& TRecordBuilder::Base(uint64_t reference) {
    FBase = reference;
    return *this;
}

TRecordBuilder& TRecordBuilder::UpdateSequenceNumber(uint16_t usn) {
    FUsn = usn;
    return *this;
}

TRecordBuilder& TRecordBuilder::StandardInfo(uint64_t modifiedTicks, uint32_t attributes) {
    std::vector<uint8_t> v(kStandardInfoValueSize, 0);
    // The four timestamps get the same value, so a test cannot tell from the result which of them
    // was read.
    for (size_t at : {0x00, 0x08, 0x10, 0x18}) WriteU64(&v[at], modifiedTicks);
    WriteU32(&v[0x20], attributes);
    return Resident(kTypeStandardInfo, v);
}

// Fills in the parent, the name and its namespace. The timestamps and sizes that this attribute
// also has room for stay zero.
TRecordBuilder& TRecordBuilder::FileName(uint64_t parentRef, std::u16string_view name, uint8_t ns) {
    std::vector<uint8_t> v(kFileNameValueSize + 2 * name.size(), 0);
    WriteU64(&v[0x00], parentRef);
    v[0x40] = static_cast<uint8_t>(name.size());
    v[0x41] = ns;
    PutName(v, kFileNameValueSize, name);
    return Resident(kTypeFileName, v);
}

TRecordBuilder& TRecordBuilder::ResidentData(uint32_t length, std::u16string_view stream) {
    std::vector<uint8_t> v(length);
    // The content repeats a to z, so byte 26 is a again.
    for (uint32_t i = 0; i < length; ++i) v[i] = static_cast<uint8_t>('a' + i % 26);
    return Resident(kTypeData, v, stream);
}

TRecordBuilder& TRecordBuilder::NonResidentData(uint64_t realSize, const std::vector<TRunSpec>& runs,
                                                std::u16string_view stream, uint64_t lowestVcn) {
    return NonResident(kTypeData, realSize, runs, stream, lowestVcn);
}

TRecordBuilder& TRecordBuilder::NonResident(uint32_t type, uint64_t realSize, const std::vector<TRunSpec>& runs,
                                            std::u16string_view name, uint64_t lowestVcn) {
    const std::vector<uint8_t> runList = EncodeRunList(runs);
    const uint64_t clusters = TotalClusters(runs);
    const size_t runOffset = Align8(kNonResidentNameOffset + 2 * name.size());
    std::vector<uint8_t> a(Align8(runOffset + runList.size()), 0);
    WriteU32(&a[0x00], type);
    WriteU32(&a[0x04], static_cast<uint32_t>(a.size()));
    a[0x08] = 1;
    a[0x09] = static_cast<uint8_t>(name.size());
    WriteU16(&a[0x0A], kNonResidentNameOffset);
    WriteU64(&a[0x10], lowestVcn);
    // The last cluster number is inclusive: 2 clusters from 0 end at 1. Without clusters the
    // subtraction would wrap around when lowestVcn is 0, so lowestVcn itself is written.
    WriteU64(&a[0x18], clusters == 0 ? lowestVcn : lowestVcn + clusters - 1);
    WriteU16(&a[0x20], static_cast<uint16_t>(runOffset));
    // The allocated size comes from realSize, not from the runs: 5000 gives 8192, and 0 gives 0
    // even when runs are present.
    WriteU64(&a[0x28], (realSize + 4095) / 4096 * 4096);
    WriteU64(&a[0x30], realSize);
    WriteU64(&a[0x38], realSize);
    PutName(a, kNonResidentNameOffset, name);
    std::copy(runList.begin(), runList.end(), a.begin() + static_cast<ptrdiff_t>(runOffset));
    return Raw(a);
}

// Changes the attribute added last, so it must directly follow a non-resident one, whose
// initialized size lies at 0x38. In a resident attribute that offset belongs to the name or value.
TRecordBuilder& TRecordBuilder::InitializedSize(uint64_t size) {
    WriteU64(&FAttributes.back().at(0x38), size);
    return *this;
}

TRecordBuilder& TRecordBuilder::AttributeList(const std::vector<TListEntry>& entries) {
    return Resident(kTypeAttributeList, EncodeAttributeList(entries));
}

std::vector<uint8_t> EncodeAttributeList(const std::vector<TListEntry>& entries) {
    std::vector<uint8_t> v;
    for (const TListEntry& e : entries) {
        // An entry without a name takes 32 bytes: 26 up to the name, rounded up to 8.
        std::vector<uint8_t> entry(Align8(kListEntryNameOffset + 2 * e.Name.size()), 0);
        WriteU32(&entry[0x00], e.Type);
        WriteU16(&entry[0x04], static_cast<uint16_t>(entry.size()));
        entry[0x06] = static_cast<uint8_t>(e.Name.size());
        entry[0x07] = kListEntryNameOffset;
        WriteU64(&entry[0x08], e.LowestVcn);
        WriteU64(&entry[0x10], e.FileRef);
        PutName(entry, kListEntryNameOffset, e.Name);
        v.insert(v.end(), entry.begin(), entry.end());
    }
    return v;
}

TRecordBuilder& TRecordBuilder::Resident(uint32_t type, const std::vector<uint8_t>& value,
                                         std::u16string_view name) {
    return Raw(ResidentAttribute(type, value, name));
}

// Appends the bytes unchecked. Later offsets are sums of these sizes, so the length stored in the
// attribute should equal its size.
TRecordBuilder& TRecordBuilder::Raw(const std::vector<uint8_t>& attribute) {
    FAttributes.push_back(attribute);
    return *this;
}

// The attributes start after the update sequence array: with 3 words that is 0x30 + 6 = 0x36,
// rounded up to 0x38.
size_t TRecordBuilder::FirstAttribute() const { return Align8(kUsaOffset + 2 * size_t{UsaCount()}); }

// Passing the number of attributes gives the end of the last one, where the end marker goes. A
// larger index throws through at().
size_t TRecordBuilder::AttributeOffset(size_t i) const {
    size_t pos = FirstAttribute();
    for (size_t k = 0; k < i; ++k) pos += FAttributes.at(k).size();
    return pos;
}

std::vector<uint8_t> TRecordBuilder::BuildFixedUp() const {
    std::vector<uint8_t> r(FR, 0);
    const size_t end = AttributeOffset(FAttributes.size());
    // Leaves 8 bytes for the end marker, which the used size written at 0x18 also includes.
    if (end + 8 > FR) throw std::length_error("attributes do not fit the record");
    r[0] = 'F';
    r[1] = 'I';
    r[2] = 'L';
    r[3] = 'E';
    WriteU16(&r[0x04], kUsaOffset);
    WriteU16(&r[0x06], UsaCount());
    WriteU16(&r[0x10], 1);
    WriteU16(&r[0x12], FLinkCount);
    WriteU16(&r[0x14], static_cast<uint16_t>(FirstAttribute()));
    WriteU16(&r[0x16], FFlags);
    WriteU32(&r[0x18], static_cast<uint32_t>(end + 8));
    WriteU32(&r[0x1C], FR);
    WriteU64(&r[0x20], FBase);
    WriteU16(&r[0x28], static_cast<uint16_t>(FAttributes.size()));
    size_t pos = FirstAttribute();
    for (const std::vector<uint8_t>& a : FAttributes) {
        std::copy(a.begin(), a.end(), r.begin() + static_cast<ptrdiff_t>(pos));
        pos += a.size();
    }
    WriteU32(&r[pos], 0xFFFFFFFF);
    WriteU16(&r[kUsaOffset], FUsn);
    // Copies the last two bytes of each sector into the array, so it must run after the attributes
    // and the end marker are in place. With 512-byte sectors, i = 2 saves bytes 1022 and 1023 at
    // 0x34.
    for (size_t i = 1; i < UsaCount(); ++i) {
        const size_t sectorEnd = i * FSector - 2;
        r[kUsaOffset + 2 * i] = r[sectorEnd];
        r[kUsaOffset + 2 * i + 1] = r[sectorEnd + 1];
    }
    return r;
}

std::vector<uint8_t> TRecordBuilder::Build() const {
    std::vector<uint8_t> r = BuildFixedUp();
    // The overwritten bytes are already saved in the array, so a reader that undoes the fixups
    // gets back what BuildFixedUp returned.
    for (size_t i = 1; i < UsaCount(); ++i) WriteU16(&r[i * FSector - 2], FUsn);
    return r;
}

}  // namespace dorvale::test
