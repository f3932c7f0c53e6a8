/*
 * Implements the file-table record's optional arrays, its deep copy, and the conversion of volume
 * geometry between a byte block and a struct. Code that reads runs or attribute entries goes
 * through const accessors that also work on a record without arrays, while a writer creates the
 * arrays through MutableArrays. CopyRecord clones them, so each record owns its own.
 * DecodeVolumeData and EncodeVolumeData mirror each other over the same offsets, so a block
 * written by one reads back unchanged through the other.
 */
#include "mft_record.h"

#include "le_bytes.h"
#include "ntfs_layout.h"

namespace dorvale {

namespace {
// Shared empties give the accessors something to return by reference when a record has no arrays;
// a temporary would dangle.
const std::vector<TDATA_RUN> kNoRuns;
const std::vector<TATTRIB_RECORD> kNoAttribs;
}  // namespace

// A reference taken while Arrays is null stays bound to the shared empty vector and does not see
// runs added later through MutableArrays, so call again after writing.
const std::vector<TDATA_RUN>& TMFT_RECORD::DataRuns() const {
    return Arrays ? Arrays->DataRuns : kNoRuns;
}

const std::vector<TATTRIB_RECORD>& TMFT_RECORD::AttribList() const {
    return Arrays ? Arrays->AttribList : kNoAttribs;
}

// Creates both vectors at once on first use, so a non-null Arrays does not mean that either of
// them has entries.
TRecordArrays& TMFT_RECORD::MutableArrays() {
    if (!Arrays) Arrays = std::make_unique<TRecordArrays>();
    return *Arrays;
}

// 64-bit layout of the fields CopyRecord copies; when this fails, copy the new field too.
static_assert(sizeof(void*) != 8 || sizeof(TMFT_RECORD) == 152, "update CopyRecord and this size");

TMFT_RECORD CopyRecord(const TMFT_RECORD& f) {
    TMFT_RECORD c;
    c.RecNo = f.RecNo;
    c.ParentRec = f.ParentRec;
    c.BaseFileRec = f.BaseFileRec;
    c.FileSize = f.FileSize;
    c.AllocSize = f.AllocSize;
    c.ModifiedDate = f.ModifiedDate;
    // Only the pointer is copied: both records name the same characters, so the copy is good only
    // as long as that storage lives. ParentMFTRec is shared in the same way.
    c.Filename = f.Filename;
    c.ParentMFTRec = f.ParentMFTRec;
    // A unique_ptr cannot be copied, so the contents are cloned; a record without arrays gives a
    // copy without arrays.
    if (f.Arrays) c.Arrays = std::make_unique<TRecordArrays>(*f.Arrays);
    c.DOSAttrib = f.DOSAttrib;
    c.FileFlags = f.FileFlags;
    c.TotDataRunClusters = f.TotDataRunClusters;
    c.NumDataRuns = f.NumDataRuns;
    c.NumAttrib = f.NumAttrib;
    c.FileRecFlags = f.FileRecFlags;
    c.HardLinkCount = f.HardLinkCount;
    c.ThisFolderNumFiles = f.ThisFolderNumFiles;
    c.ThisFolderNumDirs = f.ThisFolderNumDirs;
    c.SubFoldersNumFiles = f.SubFoldersNumFiles;
    c.SubFoldersNumDirs = f.SubFoldersNumDirs;
    c.ThisFolderTotSize = f.ThisFolderTotSize;
    c.ThisFolderTotSizeAlloc = f.ThisFolderTotSizeAlloc;
    c.SubFoldersTotSize = f.SubFoldersTotSize;
    c.SubFoldersTotSizeAlloc = f.SubFoldersTotSizeAlloc;
    c.WorkSlot = f.WorkSlot;
    c.FilenameLen = f.FilenameLen;
    c.DoNotCountFlag = f.DoNotCountFlag;
    c.Deleted = f.Deleted;
    c.IndexMe = f.IndexMe;
    c.Marked = f.Marked;
    return c;
}

namespace vd = ntfs::volume_data;

// No length is passed, so the caller must supply the whole 96-byte block: ten 8-byte and four
// 4-byte fields.
void DecodeVolumeData(const uint8_t* b, TNTFS_VOLUME_DATA_BUFFER& v) {
    v.VolumeSerialNumber = static_cast<int64_t>(ReadU64(b + vd::kVolumeSerialNumber));
    v.NumberSectors = static_cast<int64_t>(ReadU64(b + vd::kNumberSectors));
    v.TotalClusters = static_cast<int64_t>(ReadU64(b + vd::kTotalClusters));
    v.FreeClusters = static_cast<int64_t>(ReadU64(b + vd::kFreeClusters));
    v.TotalReserved = static_cast<int64_t>(ReadU64(b + vd::kTotalReserved));
    v.BytesPerSector = ReadU32(b + vd::kBytesPerSector);
    v.BytesPerCluster = ReadU32(b + vd::kBytesPerCluster);
    v.BytesPerFileRecordSegment = ReadU32(b + vd::kBytesPerFileRecordSegment);
    v.ClustersPerFileRecordSegment = ReadU32(b + vd::kClustersPerFileRecordSegment);
    v.MftValidDataLength = static_cast<int64_t>(ReadU64(b + vd::kMftValidDataLength));
    v.MftStartLcn = static_cast<int64_t>(ReadU64(b + vd::kMftStartLcn));
    v.Mft2StartLcn = static_cast<int64_t>(ReadU64(b + vd::kMft2StartLcn));
    v.MftZoneStart = static_cast<int64_t>(ReadU64(b + vd::kMftZoneStart));
    v.MftZoneEnd = static_cast<int64_t>(ReadU64(b + vd::kMftZoneEnd));
}

// The casts keep the bit patterns, so negative values survive a round trip too.
void EncodeVolumeData(const TNTFS_VOLUME_DATA_BUFFER& v, uint8_t* b) {
    WriteU64(b + vd::kVolumeSerialNumber, static_cast<uint64_t>(v.VolumeSerialNumber));
    WriteU64(b + vd::kNumberSectors, static_cast<uint64_t>(v.NumberSectors));
    WriteU64(b + vd::kTotalClusters, static_cast<uint64_t>(v.TotalClusters));
    WriteU64(b + vd::kFreeClusters, static_cast<uint64_t>(v.FreeClusters));
    WriteU64(b + vd::kTotalReserved, static_cast<uint64_t>(v.TotalReserved));
    WriteU32(b + vd::kBytesPerSector, v.BytesPerSector);
    WriteU32(b + vd::kBytesPerCluster, v.BytesPerCluster);
    WriteU32(b + vd::kBytesPerFileRecordSegment, v.BytesPerFileRecordSegment);
    WriteU32(b + vd::kClustersPerFileRecordSegment, v.ClustersPerFileRecordSegment);
    WriteU64(b + vd::kMftValidDataLength, static_cast<uint64_t>(v.MftValidDataLength));
    WriteU64(b + vd::kMftStartLcn, static_cast<uint64_t>(v.MftStartLcn));
    WriteU64(b + vd::kMft2StartLcn, static_cast<uint64_t>(v.Mft2StartLcn));
    WriteU64(b + vd::kMftZoneStart, static_cast<uint64_t>(v.MftZoneStart));
    WriteU64(b + vd::kMftZoneEnd, static_cast<uint64_t>(v.MftZoneEnd));
}

}  // namespace dorvale
