/*
 * Encodes NTFS on-disk structures at fixed byte offsets and works out their sizes beforehand with
 * the same arithmetic. An attribute goes through Begin, which checks the room, writes the common
 * header and moves FPos; the Add methods then fill in the value or the run list behind it.
 * Reserved fields and padding are not written, so they rely on the constructor having cleared the
 * record. A refused attribute sets FOverflow for good, so a caller may add without checking and
 * learn of it from Finish. Finish replaces the sector ends, which may hold attribute bytes, so
 * nothing may be added after it.
 */
#include "record_writer.h"

#include <cstring>

#include "le_bytes.h"

namespace dorvale::bench {

namespace {

constexpr size_t kUsaOffset = 0x30;
constexpr size_t kResidentHeader = 0x18;
constexpr size_t kNonResidentHeader = 0x40;
constexpr size_t kSparseHeader = 0x48;  // adds the compressed-size field
constexpr size_t kFileNameValue = 0x42;
constexpr size_t kStandardInformationValue = 0x48;
constexpr size_t kEndMarker = 8;
constexpr uint16_t kSparseFlag = 0x8000;

constexpr size_t Align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Bytes needed to hold v as a two's-complement number.
unsigned SignedBytes(int64_t v) {
    // One byte holds -128 to 127, so 128 takes two: as the single byte 0x80 it would read back as
    // -128. Testing n < 8 first keeps the largest shift at 55.
    unsigned n = 1;
    while (n < 8 && (v < -(int64_t{1} << (8 * n - 1)) || v >= (int64_t{1} << (8 * n - 1)))) ++n;
    return n;
}

// Zero still takes one byte, 255 takes one and 256 two. The n < 8 test keeps the shift below 64,
// where it would be undefined.
unsigned UnsignedBytes(uint64_t v) {
    unsigned n = 1;
    while (n < 8 && (v >> (8 * n)) != 0) ++n;
    return n;
}

// The array holds the sequence number and one saved word per sector. A 1024-byte record with
// 512-byte sectors gives 0x30 + 2 * 3 = 0x36, aligned to 0x38.
size_t FirstAttributeOffset(size_t recordSize, uint32_t bytesPerSector) {
    return Align8(kUsaOffset + 2 * (recordSize / bytesPerSector + 1));
}

void WriteName(uint8_t* at, std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i) WriteU16(at + 2 * i, static_cast<uint16_t>(name[i]));
}

void WriteTimes(uint8_t* at, const TTimes& t) {
    WriteU64(at + 0x00, t.Created);
    WriteU64(at + 0x08, t.Modified);
    WriteU64(at + 0x10, t.MftChanged);
    WriteU64(at + 0x18, t.Accessed);
}

}  // namespace

// Each run is a byte with the offset size in the high half and the length size in the low half,
// then the length, then the signed distance from the previous LCN. 16 clusters at 100, 8 sparse
// ones and 300 at 50 become 11 10 64, 01 08, 12 2C 01 CE and the final 00.
std::vector<uint8_t> EncodeRunList(const std::vector<TRun>& runs) {
    std::vector<uint8_t> out;
    int64_t previous = 0;
    for (const TRun& run : runs) {
        const unsigned L = UnsignedBytes(run.Length);
        const int64_t delta = static_cast<int64_t>(run.Lcn) - previous;
        const unsigned O = run.Sparse ? 0 : SignedBytes(delta);
        out.push_back(static_cast<uint8_t>((O << 4) | L));
        for (unsigned i = 0; i < L; ++i) out.push_back(static_cast<uint8_t>(run.Length >> (8 * i)));
        for (unsigned i = 0; i < O; ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(delta) >> (8 * i)));
        // A sparse run has no place on disk, so the next distance still counts from the last real
        // run.
        if (!run.Sparse) previous = static_cast<int64_t>(run.Lcn);
    }
    out.push_back(0);
    return out;
}

uint64_t AllocatedClusters(const std::vector<TRun>& runs) {
    uint64_t n = 0;
    for (const TRun& run : runs) n += run.Sparse ? 0 : run.Length;
    return n;
}

// Counts sparse runs too, so this is the span in VCNs, while AllocatedClusters is the space taken
// on disk.
uint64_t TotalClusters(const std::vector<TRun>& runs) {
    uint64_t n = 0;
    for (const TRun& run : runs) n += run.Length;
    return n;
}

// Expects a zeroed value of at least 0x30 bytes, or 0x38 when large: the end entry at 0x20 then
// grows by 8 bytes for the child block's VCN, which stays 0. Sizes in the node header count from
// 0x10, where that header starts.
void FillIndexRoot(uint8_t* v, size_t length, bool large) {
    const uint32_t endEntry = large ? 0x18 : 0x10;
    WriteU32(v + 0x00, kAttrFileName);
    WriteU32(v + 0x04, 1);  // collation by file name
    WriteU32(v + 0x08, 4096);
    v[0x0C] = 1;
    WriteU32(v + 0x10, 0x10);
    WriteU32(v + 0x14, 0x10 + endEntry);
    WriteU32(v + 0x18, static_cast<uint32_t>(length - 0x10));
    WriteU32(v + 0x1C, large ? 1 : 0);
    WriteU16(v + 0x20 + 0x08, static_cast<uint16_t>(endEntry));
    WriteU16(v + 0x20 + 0x0C, large ? 3 : 2);
}

// The value starts on an 8-byte boundary after the name, and the total is aligned again for the
// next attribute. A four-character file name gives 0x18 + 0x42 + 8 = 98, so 104 bytes.
size_t ResidentAttributeBytes(size_t nameChars, size_t valueBytes) {
    return Align8(Align8(kResidentHeader + 2 * nameChars) + valueBytes);
}

size_t FileNameAttributeBytes(size_t nameChars) {
    return ResidentAttributeBytes(0, kFileNameValue + 2 * nameChars);
}

size_t NonResidentAttributeBytes(size_t nameChars, size_t runListBytes, bool sparse) {
    return Align8(Align8((sparse ? kSparseHeader : kNonResidentHeader) + 2 * nameChars) + runListBytes);
}

size_t RecordOverheadBytes(size_t recordSize, uint32_t bytesPerSector) {
    return FirstAttributeOffset(recordSize, bytesPerSector) + kEndMarker;
}

TRecordWriter::TRecordWriter(uint8_t* slot, size_t recordSize, uint32_t bytesPerSector)
    : FRec(slot),
      FSize(recordSize),
      FSector(bytesPerSector),
      FPos(FirstAttributeOffset(recordSize, bytesPerSector)) {
    std::memset(FRec, 0, FSize);
}

// Leaves the bytes in use and the next attribute id to Finish, as both depend on the attributes
// added.
void TRecordWriter::Header(uint64_t recno, uint16_t seq, uint16_t flags, uint64_t baseRef, uint16_t linkCount,
                           uint64_t lsn) {
    std::memcpy(FRec, "FILE", 4);
    WriteU16(FRec + 0x04, kUsaOffset);
    WriteU16(FRec + 0x06, static_cast<uint16_t>(FSize / FSector + 1));
    WriteU64(FRec + 0x08, lsn);
    WriteU16(FRec + 0x10, seq);
    WriteU16(FRec + 0x12, linkCount);
    WriteU16(FRec + 0x14, static_cast<uint16_t>(FirstAttributeOffset(FSize, FSector)));
    WriteU16(FRec + 0x16, flags);
    WriteU32(FRec + 0x1C, static_cast<uint32_t>(FSize));
    WriteU64(FRec + 0x20, baseRef);
    WriteU32(FRec + 0x2C, static_cast<uint32_t>(recno));
}

uint8_t* TRecordWriter::Begin(uint32_t type, size_t length, bool nonResident, std::u16string_view name,
                              size_t nameOffset) {
    // The end marker's room is held back, so Finish can write it without a check. With FPos at
    // 0x38 in a 1024-byte record, 960 bytes are left. The flag also turns down later attributes
    // that would fit, so a record with a gap in its contents is not passed off as complete.
    if (FOverflow || length > FSize - kEndMarker - FPos) {
        FOverflow = true;
        return nullptr;
    }
    uint8_t* a = FRec + FPos;
    WriteU32(a + 0x00, type);
    WriteU32(a + 0x04, static_cast<uint32_t>(length));
    a[0x08] = nonResident ? 1 : 0;
    a[0x09] = static_cast<uint8_t>(name.size());
    WriteU16(a + 0x0A, static_cast<uint16_t>(name.empty() ? (nonResident ? 0x40 : 0x18) : nameOffset));
    // Ids count up from 0 in the order of adding; a refused attribute uses none.
    WriteU16(a + 0x0E, FNextId++);
    WriteName(a + nameOffset, name);
    FPos += length;
    return a;
}

int TRecordWriter::AddResident(uint32_t type, std::u16string_view name, size_t length, uint8_t*& value,
                               bool indexed) {
    const size_t valueOffset = Align8(kResidentHeader + 2 * name.size());
    uint8_t* a = Begin(type, ResidentAttributeBytes(name.size(), length), false, name, kResidentHeader);
    if (!a) return -1;
    WriteU32(a + 0x10, static_cast<uint32_t>(length));
    WriteU16(a + 0x14, static_cast<uint16_t>(valueOffset));
    a[0x16] = indexed ? 1 : 0;
    value = a + valueOffset;
    return FNextId - 1;
}

int TRecordWriter::AddResidentBytes(uint32_t type, std::u16string_view name, const void* bytes,
                                    size_t length) {
    uint8_t* value = nullptr;
    const int id = AddResident(type, name, length, value);
    // An empty value skips the copy, so bytes may be null then.
    if (id >= 0 && length > 0) std::memcpy(value, bytes, length);
    return id;
}

int TRecordWriter::AddStandardInformation(const TTimes& times, uint32_t attributes, uint32_t securityId) {
    uint8_t* v = nullptr;
    const int id = AddResident(kAttrStandardInformation, {}, kStandardInformationValue, v);
    if (id < 0) return id;
    WriteTimes(v, times);
    WriteU32(v + 0x20, attributes);
    WriteU32(v + 0x34, securityId);
    return id;
}

int TRecordWriter::AddFileName(const TFileNameValue& fn, const TTimes& times) {
    uint8_t* v = nullptr;
    const int id = AddResident(kAttrFileName, {}, kFileNameValue + 2 * fn.Name.size(), v, true);
    if (id < 0) return id;
    WriteU64(v + 0x00, fn.ParentRef);
    WriteTimes(v + 0x08, times);
    WriteU64(v + 0x28, fn.AllocatedSize);
    WriteU64(v + 0x30, fn.RealSize);
    WriteU32(v + 0x38, fn.Flags);
    v[0x40] = static_cast<uint8_t>(fn.Name.size());
    v[0x41] = fn.Namespace;
    WriteName(v + kFileNameValue, fn.Name);
    return id;
}

int TRecordWriter::AddNonResident(uint32_t type, std::u16string_view name, const TNonResident& nr) {
    const std::vector<uint8_t> runList = EncodeRunList(*nr.Runs);
    const size_t header = nr.Sparse ? kSparseHeader : kNonResidentHeader;
    const size_t runOffset = Align8(header + 2 * name.size());
    uint8_t* a =
        Begin(type, NonResidentAttributeBytes(name.size(), runList.size(), nr.Sparse), true, name, header);
    if (!a) return -1;
    if (nr.Sparse) WriteU16(a + 0x0C, kSparseFlag);
    WriteU64(a + 0x10, nr.LowestVcn);
    WriteU64(a + 0x18, nr.HighestVcn);
    WriteU16(a + 0x20, static_cast<uint16_t>(runOffset));
    WriteU64(a + 0x28, nr.AllocatedSize);
    WriteU64(a + 0x30, nr.RealSize);
    WriteU64(a + 0x38, nr.InitializedSize);
    // Without the sparse header this offset already holds the name or the start of the run list.
    if (nr.Sparse) WriteU64(a + 0x40, nr.CompressedSize);
    std::memcpy(a + runOffset, runList.data(), runList.size());
    return FNextId - 1;
}

bool TRecordWriter::Finish(uint16_t usn) {
    if (FOverflow) return false;
    WriteU32(FRec + FPos, 0xFFFFFFFF);
    WriteU16(FRec + 0x18, static_cast<uint16_t>(FPos + kEndMarker));
    WriteU16(FRec + 0x28, FNextId);
    WriteU16(FRec + kUsaOffset, usn);
    // Saves the last two bytes of each sector in the array and puts the sequence number in their
    // place. With 512-byte sectors, bytes 510 and 511 go to 0x32, and 1022 and 1023 to 0x34. A
    // second pass would save the sequence number over the real bytes.
    for (size_t i = 1; i <= FSize / FSector; ++i) {
        uint8_t* end = FRec + i * FSector - 2;
        uint8_t* saved = FRec + kUsaOffset + 2 * i;
        saved[0] = end[0];
        saved[1] = end[1];
        WriteU16(end, usn);
    }
    return true;
}

}  // namespace dorvale::bench
