#include "mft_record.h"

#include "le_bytes.h"

namespace dorvale {

namespace {
const std::vector<TDATA_RUN> kNoRuns;
const std::vector<TATTRIB_RECORD> kNoAttribs;
}  // namespace

const std::vector<TDATA_RUN>& TMFT_RECORD::DataRuns() const {
    return Arrays ? Arrays->DataRuns : kNoRuns;
}

const std::vector<TATTRIB_RECORD>& TMFT_RECORD::AttribList() const {
    return Arrays ? Arrays->AttribList : kNoAttribs;
}

TRecordArrays& TMFT_RECORD::MutableArrays() {
    if (!Arrays) Arrays = std::make_unique<TRecordArrays>();
    return *Arrays;
}

// 64-bit layout of the fields CopyRecord copies; when this fails, copy the new field too.
static_assert(sizeof(void*) != 8 || sizeof(TMFT_RECORD) == 160, "update CopyRecord and this size");

TMFT_RECORD CopyRecord(const TMFT_RECORD& f) {
    TMFT_RECORD c;
    c.RecNo = f.RecNo;
    c.ParentRec = f.ParentRec;
    c.BaseFileRec = f.BaseFileRec;
    c.FileSize = f.FileSize;
    c.AllocSize = f.AllocSize;
    c.ModifiedDate = f.ModifiedDate;
    c.Filename = f.Filename;
    c.ParentMFTRec = f.ParentMFTRec;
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

void DecodeVolumeData(const uint8_t* b, TNTFS_VOLUME_DATA_BUFFER& v) {
    v.VolumeSerialNumber = static_cast<int64_t>(ReadU64(b + 0));
    v.NumberSectors = static_cast<int64_t>(ReadU64(b + 8));
    v.TotalClusters = static_cast<int64_t>(ReadU64(b + 16));
    v.FreeClusters = static_cast<int64_t>(ReadU64(b + 24));
    v.TotalReserved = static_cast<int64_t>(ReadU64(b + 32));
    v.BytesPerSector = ReadU32(b + 40);
    v.BytesPerCluster = ReadU32(b + 44);
    v.BytesPerFileRecordSegment = ReadU32(b + 48);
    v.ClustersPerFileRecordSegment = ReadU32(b + 52);
    v.MftValidDataLength = static_cast<int64_t>(ReadU64(b + 56));
    v.MftStartLcn = static_cast<int64_t>(ReadU64(b + 64));
    v.Mft2StartLcn = static_cast<int64_t>(ReadU64(b + 72));
    v.MftZoneStart = static_cast<int64_t>(ReadU64(b + 80));
    v.MftZoneEnd = static_cast<int64_t>(ReadU64(b + 88));
}

void EncodeVolumeData(const TNTFS_VOLUME_DATA_BUFFER& v, uint8_t* b) {
    WriteU64(b + 0, static_cast<uint64_t>(v.VolumeSerialNumber));
    WriteU64(b + 8, static_cast<uint64_t>(v.NumberSectors));
    WriteU64(b + 16, static_cast<uint64_t>(v.TotalClusters));
    WriteU64(b + 24, static_cast<uint64_t>(v.FreeClusters));
    WriteU64(b + 32, static_cast<uint64_t>(v.TotalReserved));
    WriteU32(b + 40, v.BytesPerSector);
    WriteU32(b + 44, v.BytesPerCluster);
    WriteU32(b + 48, v.BytesPerFileRecordSegment);
    WriteU32(b + 52, v.ClustersPerFileRecordSegment);
    WriteU64(b + 56, static_cast<uint64_t>(v.MftValidDataLength));
    WriteU64(b + 64, static_cast<uint64_t>(v.MftStartLcn));
    WriteU64(b + 72, static_cast<uint64_t>(v.Mft2StartLcn));
    WriteU64(b + 80, static_cast<uint64_t>(v.MftZoneStart));
    WriteU64(b + 88, static_cast<uint64_t>(v.MftZoneEnd));
}

}  // namespace dorvale
