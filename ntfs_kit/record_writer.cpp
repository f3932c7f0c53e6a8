/*
 * Lays out NTFS file records and single attributes in memory. ResidentAttribute and
 * NonResidentAttribute return one attribute as its own bytes, while TRecordWriter places
 * attributes straight into a caller's record slot; both use the same size and Put helpers. A
 * writer is constructed, given its Header and attributes, and closed by Finish, which also fills
 * the update sequence array. Lack of room is remembered: the Add call returns -1 and Finish
 * returns false. The helpers leave padding and some fields unwritten, so they count on zeroed
 * memory.
 */
#include "record_writer.h"

#include <cstring>

#include "le_bytes.h"

namespace dorvale::kit {

namespace {

namespace rec = ntfs::record;
namespace hdr = ntfs::attribute;
namespace res = ntfs::resident;
namespace nonres = ntfs::nonresident;

// Records written here keep the update sequence array right after the header.
constexpr size_t kUsaOffset = rec::kHeaderSize;

// Rounds up to a multiple of 8: 54 becomes 56, and 56 stays.
constexpr size_t Align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Writes no terminator; readers rely on the length stored beside the name.
void WriteName(uint8_t* at, std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i) WriteU16(at + 2 * i, static_cast<uint16_t>(name[i]));
}

// File name values hold the same four times in the same order, so WriteFileName reuses this by
// passing the address of its own first time.
void WriteTimes(uint8_t* at, const TTimes& t) {
    namespace si = ntfs::std_info;
    WriteU64(at + si::kCreated, t.Created);
    WriteU64(at + si::kModified, t.Modified);
    WriteU64(at + si::kMftChanged, t.MftChanged);
    WriteU64(at + si::kAccessed, t.Accessed);
}

// The caller chooses nameOffset and must have sized the attribute for it. The name length is
// stored in one byte, so a name may have at most 255 UTF-16 units.
void PutHeader(uint8_t* a, uint32_t type, size_t length, bool nonResident, std::u16string_view name,
               size_t nameOffset, uint16_t id) {
    WriteU32(a + hdr::kType, type);
    WriteU32(a + hdr::kLength, static_cast<uint32_t>(length));
    a[hdr::kNonResident] = nonResident ? 1 : 0;
    a[hdr::kNameLength] = static_cast<uint8_t>(name.size());
    const size_t unnamedOffset = nonResident ? nonres::kHeaderSize : res::kHeaderSize;
    WriteU16(a + hdr::kNameOffset, static_cast<uint16_t>(name.empty() ? unnamedOffset : nameOffset));
    WriteU16(a + hdr::kId, id);
    WriteName(a + nameOffset, name);
}

void PutResident(uint8_t* a, size_t valueLength, size_t valueOffset, bool indexed) {
    WriteU32(a + res::kValueLength, static_cast<uint32_t>(valueLength));
    WriteU16(a + res::kValueOffset, static_cast<uint16_t>(valueOffset));
    a[res::kIndexed] = indexed ? 1 : 0;
}

size_t NonResidentHeaderBytes(bool sparse) {
    return sparse ? nonres::kCompressedHeaderSize : nonres::kHeaderSize;
}

// The run list goes to runOffset, which must lie past the header and the name; the caller computes
// it with the same rounding as NonResidentAttributeBytes, so the list ends inside the attribute.
void PutNonResident(uint8_t* a, const TNonResident& nr, const std::vector<uint8_t>& runList, size_t runOffset) {
    if (nr.Sparse) WriteU16(a + hdr::kFlags, hdr::kFlagSparse);
    WriteU64(a + nonres::kLowestVcn, nr.LowestVcn);
    WriteU64(a + nonres::kHighestVcn, nr.HighestVcn);
    WriteU16(a + nonres::kRunListOffset, static_cast<uint16_t>(runOffset));
    WriteU64(a + nonres::kAllocatedSize, nr.AllocatedSize);
    WriteU64(a + nonres::kRealSize, nr.RealSize);
    WriteU64(a + nonres::kInitializedSize, nr.InitializedSize);
    // This field exists only in the longer header. In a plain attribute the same bytes belong to
    // the name or the run list.
    if (nr.Sparse) WriteU64(a + nonres::kCompressedSize, nr.CompressedSize);
    std::memcpy(a + runOffset, runList.data(), runList.size());
}

}  // namespace

// The update sequence array holds the sequence number and then one saved word per sector, hence
// the + 1. For 1024-byte records with 512-byte sectors it has 3 entries, 6 bytes; after a 48-byte
// header that ends at 54, so attributes start at 56.
size_t FirstAttributeOffset(size_t recordSize, uint32_t bytesPerSector) {
    return Align8(kUsaOffset + 2 * (recordSize / bytesPerSector + 1));
}

// Rounds twice, so that the value starts on a multiple of 8 and so does the next attribute. With a
// 24-byte header, a 3-unit name ends at 30 and the value starts at 32; a 5-byte value ends at 37,
// making 40 in all.
size_t ResidentAttributeBytes(size_t nameChars, size_t valueBytes) {
    return Align8(Align8(res::kHeaderSize + 2 * nameChars) + valueBytes);
}

// The attribute itself is unnamed; the file's name is part of the value and is counted there.
size_t FileNameAttributeBytes(size_t nameChars) {
    return ResidentAttributeBytes(0, ntfs::file_name::kName + 2 * nameChars);
}

size_t NonResidentAttributeBytes(size_t nameChars, size_t runListBytes, bool sparse) {
    return Align8(Align8(NonResidentHeaderBytes(sparse) + 2 * nameChars) + runListBytes);
}

size_t AttributeListEntryBytes(size_t nameChars) { return Align8(ntfs::list_entry::kName + 2 * nameChars); }

// What a record of this size cannot give to attributes. The rest is exactly the room that Reserve
// hands out in a new writer.
size_t RecordOverheadBytes(size_t recordSize, uint32_t bytesPerSector) {
    return FirstAttributeOffset(recordSize, bytesPerSector) + rec::kEndMarkerSize;
}

// Writes just the times, attributes and security id. The remaining fields keep what the buffer
// held, so pass a zeroed value.
void WriteStandardInformation(uint8_t* v, const TTimes& times, uint32_t attributes, uint32_t securityId) {
    WriteTimes(v, times);
    WriteU32(v + ntfs::std_info::kFileAttributes, attributes);
    WriteU32(v + ntfs::std_info::kSecurityId, securityId);
}

void WriteFileName(uint8_t* v, const TFileNameValue& fn, const TTimes& times) {
    namespace f = ntfs::file_name;
    WriteU64(v + f::kParentReference, fn.ParentRef);
    WriteTimes(v + f::kCreated, times);
    WriteU64(v + f::kAllocatedSize, fn.AllocatedSize);
    WriteU64(v + f::kRealSize, fn.RealSize);
    WriteU32(v + f::kFlags, fn.Flags);
    v[f::kNameLength] = static_cast<uint8_t>(fn.Name.size());
    v[f::kNamespace] = fn.Namespace;
    WriteName(v + f::kName, fn.Name);
}

// Needs AttributeListEntryBytes of zeroed room at v. The length returned includes the padding, so
// adding it to v gives the place of the next entry.
size_t WriteAttributeListEntry(uint8_t* v, const TListEntryValue& e) {
    namespace le = ntfs::list_entry;
    const size_t length = AttributeListEntryBytes(e.Name.size());
    WriteU32(v + le::kType, e.Type);
    WriteU16(v + le::kLength, static_cast<uint16_t>(length));
    v[le::kNameLength] = static_cast<uint8_t>(e.Name.size());
    v[le::kNameOffset] = static_cast<uint8_t>(le::kName);
    WriteU64(v + le::kLowestVcn, e.LowestVcn);
    WriteU64(v + le::kReference, e.FileRef);
    WriteU16(v + le::kId, e.Id);
    WriteName(v + le::kName, e.Name);
    return length;
}

// Makes the attribute apart from any record, with the id the caller gives. AddRaw can place it
// later but does not renumber it.
std::vector<uint8_t> ResidentAttribute(uint32_t type, std::u16string_view name, const std::vector<uint8_t>& value,
                                       uint16_t id) {
    std::vector<uint8_t> a(ResidentAttributeBytes(name.size(), value.size()), 0);
    const size_t valueOffset = Align8(res::kHeaderSize + 2 * name.size());
    PutHeader(a.data(), type, a.size(), false, name, res::kHeaderSize, id);
    PutResident(a.data(), value.size(), valueOffset, false);
    std::copy(value.begin(), value.end(), a.begin() + static_cast<ptrdiff_t>(valueOffset));
    return a;
}

// The runs come from the parameter here; nr.Runs is what AddNonResident reads instead.
std::vector<uint8_t> NonResidentAttribute(uint32_t type, std::u16string_view name, const TNonResident& nr,
                                          const std::vector<TRunSpec>& runs, uint16_t id) {
    const std::vector<uint8_t> runList = EncodeRunList(runs);
    const size_t header = NonResidentHeaderBytes(nr.Sparse);
    std::vector<uint8_t> a(NonResidentAttributeBytes(name.size(), runList.size(), nr.Sparse), 0);
    PutHeader(a.data(), type, a.size(), true, name, header, id);
    PutNonResident(a.data(), nr, runList, Align8(header + 2 * name.size()));
    return a;
}

// A large index has its entries in separate blocks, so its end entry also carries room for the
// number of the block below it.
size_t IndexEndEntryBytes(bool large) {
    return ntfs::index_entry::kHeaderSize + (large ? ntfs::index_entry::kSubnodeSize : 0);
}

// Writes an index root that holds nothing but the end entry. v must be zeroed and length must
// cover the root header and that entry. For a large index the block number at the end of the entry
// is not written, so it stays 0 and points to the first block.
void FillIndexRoot(uint8_t* v, size_t length, bool large) {
    namespace root = ntfs::index_root;
    namespace node = ntfs::index_node;
    namespace entry = ntfs::index_entry;
    constexpr uint32_t kCollateFileName = 1;
    constexpr uint16_t kEntrySubnode = 1, kEntryLast = 2;
    const size_t endEntry = IndexEndEntryBytes(large);
    WriteU32(v + root::kIndexedType, kAttrFileName);
    WriteU32(v + root::kCollationRule, kCollateFileName);
    WriteU32(v + root::kBlockSize, 4096);
    v[root::kClustersPerBlock] = 1;
    uint8_t* n = v + root::kNode;
    // Offsets and lengths in the node header count from the node header itself, not from v. With a
    // 16-byte node header and a 16-byte entry header the index length is 32, or 40 with the 8-byte
    // block number.
    WriteU32(n + node::kEntriesOffset, node::kHeaderSize);
    WriteU32(n + node::kIndexLength, static_cast<uint32_t>(node::kHeaderSize + endEntry));
    WriteU32(n + node::kAllocatedLength, static_cast<uint32_t>(length - root::kNode));
    WriteU32(n + node::kFlags, large ? 1 : 0);
    uint8_t* e = v + root::kHeaderSize;
    WriteU16(e + entry::kLength, static_cast<uint16_t>(endEntry));
    WriteU16(e + entry::kFlags, large ? kEntrySubnode | kEntryLast : kEntryLast);
}

TRecordWriter::TRecordWriter(uint8_t* slot, size_t recordSize, uint32_t bytesPerSector)
    : FRec(slot),
      FSize(recordSize),
      FSector(bytesPerSector),
      FPos(FirstAttributeOffset(recordSize, bytesPerSector)) {
    // The slot belongs to the caller and may hold an older record. Clearing it gives the padding
    // and the fields left unwritten later their zero value.
    std::memset(FRec, 0, FSize);
}

// Writes fixed places and does not move the attribute position. The bytes in use and the next
// attribute id are left to Finish, since they depend on what is added.
void TRecordWriter::Header(uint64_t recno, uint16_t seq, uint16_t flags, uint64_t baseRef, uint16_t linkCount,
                           uint64_t lsn) {
    std::memcpy(FRec + rec::kSignature, "FILE", rec::kSignatureSize);
    WriteU16(FRec + rec::kUsaOffset, kUsaOffset);
    WriteU16(FRec + rec::kUsaCount, static_cast<uint16_t>(FSize / FSector + 1));
    WriteU64(FRec + rec::kLogSequence, lsn);
    WriteU16(FRec + rec::kSequenceNumber, seq);
    WriteU16(FRec + rec::kHardLinkCount, linkCount);
    WriteU16(FRec + rec::kFirstAttribute, static_cast<uint16_t>(FirstAttributeOffset(FSize, FSector)));
    WriteU16(FRec + rec::kFlags, flags);
    WriteU32(FRec + rec::kBytesAllocated, static_cast<uint32_t>(FSize));
    WriteU64(FRec + rec::kBaseReference, baseRef);
    WriteU32(FRec + rec::kRecordNumber, static_cast<uint32_t>(recno));
}

uint8_t* TRecordWriter::Reserve(size_t length) {
    // Room for the end marker is held back from the start, so Finish can write it without a check.
    // The length is compared with the room left rather than added to FPos, so a huge length cannot
    // wrap. Once one attribute has failed, later ones are refused even if they would fit, so a
    // record with a missing attribute cannot pass as complete.
    if (FOverflow || length > FSize - rec::kEndMarkerSize - FPos) {
        FOverflow = true;
        return nullptr;
    }
    uint8_t* a = FRec + FPos;
    FPos += length;
    return a;
}

uint8_t* TRecordWriter::Begin(uint32_t type, size_t length, bool nonResident, std::u16string_view name,
                              size_t nameOffset) {
    uint8_t* a = Reserve(length);
    // An id is used up only when the attribute found room.
    if (a) PutHeader(a, type, length, nonResident, name, nameOffset, FNextId++);
    return a;
}

// Copies the bytes unchanged: the id returned is counted for the header's next id but is not
// written into the attribute. The size should be a multiple of 8, since the next attribute starts
// right after it.
int TRecordWriter::AddRaw(const std::vector<uint8_t>& attribute) {
    uint8_t* a = Reserve(attribute.size());
    if (!a) return -1;
    std::memcpy(a, attribute.data(), attribute.size());
    return FNextId++;
}

// On success value points into the slot, at zeroed bytes the caller then fills; on failure it is
// left as it was.
int TRecordWriter::AddResident(uint32_t type, std::u16string_view name, size_t length, uint8_t*& value,
                               bool indexed) {
    const size_t valueOffset = Align8(res::kHeaderSize + 2 * name.size());
    uint8_t* a = Begin(type, ResidentAttributeBytes(name.size(), length), false, name, res::kHeaderSize);
    if (!a) return -1;
    PutResident(a, length, valueOffset, indexed);
    value = a + valueOffset;
    // Begin has already moved FNextId on, so the id given to this attribute is one less.
    return FNextId - 1;
}

int TRecordWriter::AddResidentBytes(uint32_t type, std::u16string_view name, const void* bytes,
                                    size_t length) {
    uint8_t* value = nullptr;
    const int id = AddResident(type, name, length, value);
    // The length test allows a null pointer for an empty value.
    if (id >= 0 && length > 0) std::memcpy(value, bytes, length);
    return id;
}

int TRecordWriter::AddStandardInformation(const TTimes& times, uint32_t attributes, uint32_t securityId) {
    uint8_t* v = nullptr;
    const int id = AddResident(kAttrStandardInformation, {}, ntfs::std_info::kSize, v);
    if (id >= 0) WriteStandardInformation(v, times, attributes, securityId);
    return id;
}

int TRecordWriter::AddFileName(const TFileNameValue& fn, const TTimes& times) {
    uint8_t* v = nullptr;
    // Marked as indexed because NTFS folder indexes are built over file name attributes.
    const int id = AddResident(kAttrFileName, {}, ntfs::file_name::kName + 2 * fn.Name.size(), v, true);
    if (id >= 0) WriteFileName(v, fn, times);
    return id;
}

int TRecordWriter::AddNonResident(uint32_t type, std::u16string_view name, const TNonResident& nr) {
    // Encoded before any room is reserved, because the attribute's length depends on the size of
    // the encoded list. nr.Runs must not be null.
    const std::vector<uint8_t> runList = EncodeRunList(*nr.Runs);
    const size_t header = NonResidentHeaderBytes(nr.Sparse);
    uint8_t* a =
        Begin(type, NonResidentAttributeBytes(name.size(), runList.size(), nr.Sparse), true, name, header);
    if (!a) return -1;
    PutNonResident(a, nr, runList, Align8(header + 2 * name.size()));
    return FNextId - 1;
}

// Call once, after the last attribute. A second call with protect set would save the sequence
// number in place of the real sector ends and lose them.
bool TRecordWriter::Finish(uint16_t usn, bool protect) {
    if (FOverflow) return false;
    // The end marker and the header fields come before the loop because the marker may fall on a
    // sector end, and the loop has to save its final bytes.
    WriteU32(FRec + FPos, kAttrEnd);
    WriteU32(FRec + rec::kBytesInUse, static_cast<uint32_t>(FPos + rec::kEndMarkerSize));
    WriteU16(FRec + rec::kNextAttributeId, FNextId);
    WriteU16(FRec + kUsaOffset, usn);
    // Entry 0 holds the sequence number, so sector i uses entry i. With 1024-byte records and
    // 512-byte sectors, the words at 510 and 1022 go to entries 1 and 2. They are saved even
    // without protect, but then the sector ends keep their data.
    for (size_t i = 1; i <= FSize / FSector; ++i) {
        uint8_t* end = FRec + i * FSector - 2;
        uint8_t* saved = FRec + kUsaOffset + 2 * i;
        saved[0] = end[0];
        saved[1] = end[1];
        if (protect) WriteU16(end, usn);
    }
    return true;
}

}  // namespace dorvale::kit
