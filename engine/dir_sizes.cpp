// Folder totals: every file adds itself to all its ancestors in one pass.
#include <cmath>

#include "ntfs_files.h"

namespace dorvale {

namespace {

constexpr size_t kUpcasePosition = 10;

void ClearTotals(TMFT_RECORD& r) {
    r.ThisFolderNumFiles = r.ThisFolderNumDirs = 0;
    r.SubFoldersNumFiles = r.SubFoldersNumDirs = 0;
    r.ThisFolderTotSize = r.ThisFolderTotSizeAlloc = 0;
    r.SubFoldersTotSize = r.SubFoldersTotSizeAlloc = 0;
}

bool IsUpcaseEntry(const TMFT_RECORD* r) {
    static const char16_t kName[] = u"$UpCase";
    if (!r || r->FilenameLen != 7) return false;
    for (int i = 0; i < 7; ++i)
        if (r->Filename[i] != kName[i]) return false;
    return r->FileSize > 0 && r->AllocSize > 0;
}

// Each walk stamps the records it passes in WorkSlot (0 between passes)
// and stops at its own stamp: on a parent cycle every folder is counted once, and the walk ends.
void AddFile(TMFT_RECORD& r, uint32_t stamp) {
    const uint64_t alloc = r.DoNotCountFlag ? 0 : r.AllocSize;
    r.WorkSlot = stamp;
    TMFT_RECORD* p = r.ParentMFTRec;
    if (p && p->WorkSlot != stamp) {
        p->ThisFolderNumFiles += 1;
        p->ThisFolderTotSizeAlloc += alloc;
        p->ThisFolderTotSize += r.FileSize;
    }
    for (; p && p->WorkSlot != stamp; p = p->ParentMFTRec) {
        p->WorkSlot = stamp;
        p->SubFoldersNumFiles += 1;
        p->SubFoldersTotSizeAlloc += alloc;
        p->SubFoldersTotSize += r.FileSize;
        if (r.ModifiedDate > p->ModifiedDate) p->ModifiedDate = r.ModifiedDate;
    }
}

void AddFolder(TMFT_RECORD& r, uint32_t stamp) {
    r.WorkSlot = stamp;
    TMFT_RECORD* p = r.ParentMFTRec;
    if (p && p->WorkSlot != stamp) p->ThisFolderNumDirs += 1;
    for (; p && p->WorkSlot != stamp; p = p->ParentMFTRec) {
        p->WorkSlot = stamp;
        p->SubFoldersNumDirs += 1;
    }
}

}  // namespace

void TNTFS_FILES::CalculateDirSizes(bool reset) {
    if (reset)
        for (TMFT_RECORD* r : FFileList)
            if (r) ClearTotals(*r);
    int64_t num = 1, den = 1;
    if (ApplyUpcaseFactor() && FFileList.size() > kUpcasePosition &&
        IsUpcaseEntry(FFileList[kUpcasePosition])) {
        const TMFT_RECORD& u = *FFileList[kUpcasePosition];
        const double a = std::nearbyint(static_cast<double>(u.FileSize) / static_cast<double>(u.AllocSize));
        const double b = std::nearbyint(static_cast<double>(u.AllocSize) / static_cast<double>(u.FileSize));
        if (a > 1) num = static_cast<int64_t>(a);
        if (b > 1) den = static_cast<int64_t>(b);
    }
    uint32_t stamp = 0;
    for (TMFT_RECORD* r : FFileList) {
        if (!r) continue;
        ++stamp;
        if (num != den)
            r->AllocSize = static_cast<uint64_t>(static_cast<unsigned __int128>(r->AllocSize) *
                                                 static_cast<uint64_t>(num) / static_cast<uint64_t>(den));
        if (!r->IsFolder()) {
            r->ThisFolderTotSize = r->SubFoldersTotSize = r->FileSize;
            r->ThisFolderTotSizeAlloc = r->SubFoldersTotSizeAlloc = r->AllocSize;
            if (!r->Deleted) AddFile(*r, stamp);
        } else if (!r->Deleted) {
            AddFolder(*r, stamp);
        }
    }
    for (TMFT_RECORD* r : FFileList)
        if (r) r->WorkSlot = 0;
}

}  // namespace dorvale
