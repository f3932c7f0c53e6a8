// Builds one NTFS FILE record, attribute by attribute, into a caller's R-byte slot, then
// protects it with the update sequence array as a volume stores it. The attribute encoders
// below also serve callers that assemble attributes on their own.
// Call order: constructor (clears the slot) -> Header -> Add* in on-disk order -> Finish. One thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ntfs_layout.h"
#include "run_list.h"

namespace dorvale::kit {

constexpr uint16_t kFlagInUse = 0x0001;
constexpr uint16_t kFlagDirectory = 0x0002;
constexpr uint16_t kFlagExtend = 0x0004;
constexpr uint16_t kFlagViewIndex = 0x0008;

using ntfs::file_name::kNamespaceDos;
using ntfs::file_name::kNamespacePosix;
using ntfs::file_name::kNamespaceWin32;
using ntfs::file_name::kNamespaceWin32AndDos;

// A file reference: record number in the low 48 bits, sequence number above.
constexpr uint64_t FileRef(uint64_t recno, uint16_t seq) { return recno | (static_cast<uint64_t>(seq) << 48); }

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

// One entry of an attribute list value.
struct TListEntryValue {
    uint32_t Type = 0;
    uint64_t LowestVcn = 0;
    uint64_t FileRef = 0;
    uint16_t Id = 0;
    std::u16string_view Name;
};

// Byte counts of attributes as the writer lays them out, for callers that plan a record.
size_t ResidentAttributeBytes(size_t nameChars, size_t valueBytes);
size_t FileNameAttributeBytes(size_t nameChars);
size_t NonResidentAttributeBytes(size_t nameChars, size_t runListBytes, bool sparse);
size_t AttributeListEntryBytes(size_t nameChars);
// Where the first attribute starts: after the header and the update sequence array.
size_t FirstAttributeOffset(size_t recordSize, uint32_t bytesPerSector);
// What the header, the update sequence array and the end marker take.
size_t RecordOverheadBytes(size_t recordSize, uint32_t bytesPerSector);

// Value encoders: each writes into `value`, which has room for the value's size.
void WriteStandardInformation(uint8_t* value, const TTimes& times, uint32_t attributes, uint32_t securityId);
void WriteFileName(uint8_t* value, const TFileNameValue& fn, const TTimes& times);
// Returns the entry's length.
size_t WriteAttributeListEntry(uint8_t* value, const TListEntryValue& entry);

// Whole attributes as bytes, with attribute id `id`.
std::vector<uint8_t> ResidentAttribute(uint32_t type, std::u16string_view name, const std::vector<uint8_t>& value,
                                       uint16_t id = 0);
// Runs are given as stored, so that callers may write lists a volume would not hold.
std::vector<uint8_t> NonResidentAttribute(uint32_t type, std::u16string_view name, const TNonResident& nr,
                                          const std::vector<TRunSpec>& runs, uint16_t id = 0);

// The end entry of an index node; `large` nodes point at a subnode.
size_t IndexEndEntryBytes(bool large);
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
    // Whole attribute bytes placed unchanged, whatever they claim about themselves.
    int AddRaw(const std::vector<uint8_t>& attribute);
    // End marker, bytes in use, update sequence array; with `protect`, the sector ends replaced
    // by the update sequence number as on disk. False when the record overflowed.
    bool Finish(uint16_t updateSequenceNumber, bool protect = true);

    size_t Used() const { return FPos; }
    bool Overflowed() const { return FOverflow; }

private:
    uint8_t* Reserve(size_t length);
    uint8_t* Begin(uint32_t type, size_t length, bool nonResident, std::u16string_view name,
                   size_t nameOffset);

    uint8_t* FRec;
    size_t FSize;
    uint32_t FSector;
    size_t FPos;
    uint16_t FNextId = 0;
    bool FOverflow = false;
};

}  // namespace dorvale::kit
