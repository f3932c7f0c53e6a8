// Builds one NTFS FILE record, attribute by attribute, into a caller's R-byte slot, then
// protects it with the update sequence array as a volume stores it.
// Call order: constructor (clears the slot) -> Add* in on-disk order -> Finish. One thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dorvale::bench {

constexpr uint32_t kAttrStandardInformation = 0x10;
constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrFileName = 0x30;
constexpr uint32_t kAttrObjectId = 0x40;
constexpr uint32_t kAttrSecurityDescriptor = 0x50;
constexpr uint32_t kAttrVolumeName = 0x60;
constexpr uint32_t kAttrVolumeInformation = 0x70;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrIndexRoot = 0x90;
constexpr uint32_t kAttrIndexAllocation = 0xA0;
constexpr uint32_t kAttrBitmap = 0xB0;

constexpr uint16_t kFlagInUse = 0x0001;
constexpr uint16_t kFlagDirectory = 0x0002;
constexpr uint16_t kFlagExtend = 0x0004;
constexpr uint16_t kFlagViewIndex = 0x0008;

constexpr uint8_t kNamespacePosix = 0;
constexpr uint8_t kNamespaceWin32 = 1;
constexpr uint8_t kNamespaceDos = 2;
constexpr uint8_t kNamespaceWin32AndDos = 3;

// A file reference: record number in the low 48 bits, sequence number above.
inline uint64_t FileRef(uint64_t recno, uint16_t seq) { return recno | (static_cast<uint64_t>(seq) << 48); }

struct TRun {
    uint64_t Length = 0;  // clusters
    uint64_t Lcn = 0;     // ignored when sparse
    bool Sparse = false;
};

// The run-list bytes of `runs`, terminator included.
std::vector<uint8_t> EncodeRunList(const std::vector<TRun>& runs);
uint64_t AllocatedClusters(const std::vector<TRun>& runs);
uint64_t TotalClusters(const std::vector<TRun>& runs);

struct TTimes {
    uint64_t Created = 0;  // FILETIME ticks
    uint64_t Modified = 0;
    uint64_t MftChanged = 0;
    uint64_t Accessed = 0;
};

struct TFileNameValue {
    uint64_t ParentRef = 0;
    std::u16string_view Name;
    uint8_t Namespace = kNamespaceWin32;
    uint64_t AllocatedSize = 0;
    uint64_t RealSize = 0;
    uint32_t Flags = 0;
};

struct TNonResident {
    uint64_t LowestVcn = 0;
    uint64_t HighestVcn = 0;
    uint64_t AllocatedSize = 0;  // zero on every extent but the first, as NTFS keeps them
    uint64_t RealSize = 0;
    uint64_t InitializedSize = 0;
    bool Sparse = false;
    uint64_t CompressedSize = 0;  // sparse only: bytes actually allocated
    const std::vector<TRun>* Runs = nullptr;
};

// Byte counts of attributes as the writer lays them out, for callers that plan a record.
size_t ResidentAttributeBytes(size_t nameChars, size_t valueBytes);
size_t FileNameAttributeBytes(size_t nameChars);
size_t NonResidentAttributeBytes(size_t nameChars, size_t runListBytes, bool sparse);
// What the header, the update sequence array and the end marker take.
size_t RecordOverheadBytes(size_t recordSize, uint32_t bytesPerSector);

// An index root value that holds only its end entry, `length` bytes long: the room a folder's
// entries take without their content, which the scan never reads. `large` points at an
// index allocation instead.
void FillIndexRoot(uint8_t* value, size_t length, bool large);

class TRecordWriter {
public:
    TRecordWriter(uint8_t* slot, size_t recordSize, uint32_t bytesPerSector);

    void Header(uint64_t recno, uint16_t seq, uint16_t flags, uint64_t baseRef, uint16_t linkCount,
                uint64_t lsn);
    // Each Add* returns the attribute's id, or -1 when the record has no room left.
    int AddStandardInformation(const TTimes& times, uint32_t attributes, uint32_t securityId);
    int AddFileName(const TFileNameValue& fn, const TTimes& times);
    int AddNonResident(uint32_t type, std::u16string_view name, const TNonResident& nr);
    // Reserves a resident value of `length` bytes (zeroed) and points `value` at it.
    int AddResident(uint32_t type, std::u16string_view name, size_t length, uint8_t*& value,
                    bool indexed = false);
    int AddResidentBytes(uint32_t type, std::u16string_view name, const void* bytes, size_t length);
    // End marker, bytes in use, update sequence array. False when the record overflowed.
    bool Finish(uint16_t updateSequenceNumber);

    size_t Used() const { return FPos; }
    bool Overflowed() const { return FOverflow; }

private:
    uint8_t* Begin(uint32_t type, size_t length, bool nonResident, std::u16string_view name,
                   size_t nameOffset);

    uint8_t* FRec;
    size_t FSize;
    uint32_t FSector;
    size_t FPos;
    uint16_t FNextId = 0;
    bool FOverflow = false;
};

}  // namespace dorvale::bench
