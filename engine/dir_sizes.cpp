// Folder totals: every file adds itself to all its ancestors in one pass.
#include <cmath>

#include "ntfs_files.h"

namespace dorvale {

namespace {

constexpr size_t kUpcasePosition = 10;
// Bounds the ancestor walk so a parent cycle cannot hang the recount.
constexpr size_t kMaxDepth = 1u << 20;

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

void AddFile(const TMFT_RECORD& r) {
    const uint64_t alloc = r.DoNotCountFlag ? 0 : r.AllocSize;
    TMFT_RECORD* p = r.ParentMFTRec;
    if (p) {
        p->ThisFolderNumFiles += 1;
        p->ThisFolderTotSizeAlloc += alloc;
        p->ThisFolderTotSize += r.FileSize;
    }
    for (size_t level = 0; p && level < kMaxDepth; p = p->ParentMFTRec, ++level) {
        p->SubFoldersNumFiles += 1;
        p->SubFoldersTotSizeAlloc += alloc;
        p->SubFoldersTotSize += r.FileSize;
        if (r.ModifiedDate > p->ModifiedDate) p->ModifiedDate = r.ModifiedDate;
    }
}

void AddFolder(const TMFT_RECORD& r) {
    TMFT_RECORD* p = r.ParentMFTRec;
    if (p) p->ThisFolderNumDirs += 1;
    for (size_t level = 0; p && level < kMaxDepth; p = p->ParentMFTRec, ++level)
        p->SubFoldersNumDirs += 1;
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
    for (TMFT_RECORD* r : FFileList) {
        if (!r) continue;
        if (num != den)
            r->AllocSize = static_cast<uint64_t>(static_cast<unsigned __int128>(r->AllocSize) *
                                                 static_cast<uint64_t>(num) / static_cast<uint64_t>(den));
        if (!r->IsFolder()) {
            r->ThisFolderTotSize = r->SubFoldersTotSize = r->FileSize;
            r->ThisFolderTotSizeAlloc = r->SubFoldersTotSizeAlloc = r->AllocSize;
            if (!r->Deleted) AddFile(*r);
        } else if (!r->Deleted) {
            AddFolder(*r);
        }
    }
}

}  // namespace dorvale
