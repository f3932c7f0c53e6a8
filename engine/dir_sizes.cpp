// Folder totals: every file adds itself to all its ancestors in one pass; after removals,
// only the removed entries' chains and subtrees are counted again.
#include <cmath>

#include "file_table.h"
#include "parent_chain.h"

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

void TFileTable::CalculateDirSizes(bool reset, bool applyUpcaseFactor) {
    FRemovals.clear();
    FCounted = true;
    if (reset)
        for (TMFT_RECORD* r : FFileList)
            if (r) ClearTotals(*r);
    int64_t num = 1, den = 1;
    if (applyUpcaseFactor && FFileList.size() > kUpcasePosition &&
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

// In tree order a subtree is the run of entries whose parents lie in it; WorkSlot marks the
// run while it is found and is cleared behind it.
size_t TFileTable::SubtreeEnd(size_t pos) {
    FFileList[pos]->WorkSlot = 1;
    size_t end = pos + 1;
    for (; end < FFileList.size(); ++end) {
        TMFT_RECORD* e = FFileList[end];
        if (!e || !e->ParentMFTRec || e->ParentMFTRec->WorkSlot != 1) break;
        e->WorkSlot = 1;
    }
    for (size_t i = pos; i < end; ++i) FFileList[i]->WorkSlot = 0;
    return end;
}

bool TFileTable::MarkRemoved(size_t pos) {
    if (!FCounted || !FInTreeOrder || pos >= FFileList.size() || !FFileList[pos]) return false;
    TMFT_RECORD* entry = FFileList[pos];
    if (entry->Deleted) return true;
    const size_t end = SubtreeEnd(pos);
    for (size_t i = pos; i < end; ++i) FFileList[i]->Deleted = true;
    FRemovals.push_back({pos, end});
    return true;
}

// Takes what the entry gave its ancestors at the last count off them, then clears the
// totals of the folders below it, which now hold only removed entries. Removals are
// recounted in the order they were marked, so an earlier one inside a later one has already
// come off the later one's totals.
void TFileTable::Recount(const TRemoval& removal) {
    TMFT_RECORD& r = *FFileList[removal.Begin];
    const bool folder = r.IsFolder();
    const int32_t files = folder ? r.SubFoldersNumFiles : 1;
    const int32_t dirs = folder ? r.SubFoldersNumDirs + 1 : 0;
    const uint64_t size = folder ? r.SubFoldersTotSize : r.FileSize;
    const uint64_t alloc = folder ? r.SubFoldersTotSizeAlloc : (r.DoNotCountFlag ? 0 : r.AllocSize);
    size_t steps = ParentChainLength(&r) - 1;
    TMFT_RECORD* p = r.ParentMFTRec;
    if (p && steps > 0) {
        p->ThisFolderNumDirs -= folder ? 1 : 0;
        p->ThisFolderNumFiles -= folder ? 0 : 1;
        p->ThisFolderTotSize -= folder ? 0 : size;
        p->ThisFolderTotSizeAlloc -= folder ? 0 : alloc;
    }
    for (; p && steps > 0; p = p->ParentMFTRec, --steps) {
        p->SubFoldersNumFiles -= files;
        p->SubFoldersNumDirs -= dirs;
        p->SubFoldersTotSize -= size;
        p->SubFoldersTotSizeAlloc -= alloc;
    }
    for (size_t i = removal.Begin; i < removal.End; ++i)
        if (FFileList[i]->IsFolder()) ClearTotals(*FFileList[i]);
}

void TFileTable::RecountRemoved() {
    for (const TRemoval& removal : FRemovals) Recount(removal);
    FRemovals.clear();
}

}  // namespace dorvale
