// Runtime records of the file table. These are not on-disk layouts: the decoder
// fills them field by field from FILE record bytes (record_decoder.h).
// Records are written by one thread per scan phase; see ntfs_files.h.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ntfs_layout.h"

namespace dorvale {

struct TDATA_RUN {
    uint64_t RunLength = 0;  // clusters
    int64_t Offset = 0;      // starting cluster, or distance from the previous run's start
    bool IsOffset = false;   // Offset is relative to the previous run
};

struct TATTRIB_RECORD {
    uint32_t AttribType = 0;
    uint64_t FileRef = 0;
};

// Rarely present, so kept out of line to keep every record small.
struct TRecordArrays {
    std::vector<TDATA_RUN> DataRuns;
    std::vector<TATTRIB_RECORD> AttribList;
};

constexpr uint16_t kRecInUse = 0x0001;
constexpr uint16_t kRecDirectory = 0x0002;
// A walked folder listed but not entered, by the user's rules; never taken from disk.
constexpr uint16_t kRecExcluded = 0x8000;

constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrHidden = 0x2;
constexpr uint32_t kAttrSystem = 0x4;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrReparsePoint = 0x400;
constexpr uint32_t kAttrCompressed = 0x800;

// 1601-01-01 as an OLE Automation date: the value of a time that cannot be converted.
constexpr double kNoDate = -109205.0;

struct TMFT_RECORD {
    uint64_t RecNo = 0;
    uint64_t ParentRec = 0;
    uint64_t BaseFileRec = 0;  // as stored, sequence number included
    uint64_t FileSize = 0;
    uint64_t AllocSize = 0;
    double ModifiedDate = 0;  // days since 1899-12-30, UTC
    char16_t* Filename = nullptr;  // NUL-terminated, FilenameLen code units
    TMFT_RECORD* ParentMFTRec = nullptr;
    std::unique_ptr<TRecordArrays> Arrays;
    uint32_t DOSAttrib = 0;
    uint32_t FileFlags = 0;  // spare: no scanner sets it, merges OR it
    uint32_t TotDataRunClusters = 0;
    int32_t NumDataRuns = 0;
    int32_t NumAttrib = 0;
    uint16_t FileRecFlags = 0;
    uint16_t HardLinkCount = 0;
    int32_t ThisFolderNumFiles = 0;
    int32_t ThisFolderNumDirs = 0;
    int32_t SubFoldersNumFiles = 0;
    int32_t SubFoldersNumDirs = 0;
    uint64_t ThisFolderTotSize = 0;
    uint64_t ThisFolderTotSizeAlloc = 0;
    uint64_t SubFoldersTotSize = 0;
    uint64_t SubFoldersTotSizeAlloc = 0;
    // Scratch of the whole-table passes (orphan removal, tree order); 0 between them.
    uint32_t WorkSlot = 0;
    uint8_t FilenameLen = 0;
    bool DoNotCountFlag = false;
    bool Deleted = false;
    // One byte for the two least used flags keeps the record at 152 bytes.
    bool IndexMe : 1 = false;
    bool Marked : 1 = false;

    bool IsFolder() const { return (FileRecFlags & kRecDirectory) != 0; }
    bool IsExcluded() const { return (FileRecFlags & kRecExcluded) != 0; }
    bool IsNamed() const { return FilenameLen > 0; }

    const std::vector<TDATA_RUN>& DataRuns() const;
    const std::vector<TATTRIB_RECORD>& AttribList() const;
    TRecordArrays& MutableArrays();
};

using PMFT_RECORD = TMFT_RECORD*;

// Every field of `from`, its arrays copied too. Written field by field beside a size check:
// a new field of TMFT_RECORD must be added here and to the check.
TMFT_RECORD CopyRecord(const TMFT_RECORD& from);

// The 96-byte geometry block of NTFS_VOLUME_DATA_BUFFER.
struct TNTFS_VOLUME_DATA_BUFFER {
    int64_t VolumeSerialNumber = 0;
    int64_t NumberSectors = 0;
    int64_t TotalClusters = 0;
    int64_t FreeClusters = 0;
    int64_t TotalReserved = 0;
    uint32_t BytesPerSector = 0;
    uint32_t BytesPerCluster = 0;
    uint32_t BytesPerFileRecordSegment = 0;
    uint32_t ClustersPerFileRecordSegment = 0;
    int64_t MftValidDataLength = 0;
    int64_t MftStartLcn = 0;
    int64_t Mft2StartLcn = 0;
    int64_t MftZoneStart = 0;
    int64_t MftZoneEnd = 0;
};

constexpr size_t kVolumeDataSize = ntfs::volume_data::kSize;

void DecodeVolumeData(const uint8_t* bytes, TNTFS_VOLUME_DATA_BUFFER& out);
void EncodeVolumeData(const TNTFS_VOLUME_DATA_BUFFER& in, uint8_t* bytes);

}  // namespace dorvale
