// One folder's subtree replaced by a walk of it made later: the old entries leave the lists,
// the new ones are entered below the same folder record, and the whole table is counted and
// ordered again, so it holds what a whole walk would have given.
#include <algorithm>
#include <unordered_set>

#include "file_table.h"

namespace dorvale {

namespace {

struct TIdentityHash {
    size_t operator()(const TEntryIdentity& id) const { return id.Id * 0x9E3779B97F4A7C15ULL ^ id.Device; }
};

void GrowFor(std::vector<int32_t>& index, uint64_t recno) {
    if (index.size() < recno + 1) index.resize(recno + 1, 0);
}

}  // namespace

bool TFileTable::ReplaceSubtree(TMFT_RECORD& folder, const TFileTable& fresh) {
    if (!FCounted || !FInTreeOrder || !folder.IsFolder() || folder.Deleted || fresh.FFileList.empty()) return false;
    const auto at = std::find(FFileList.begin(), FFileList.end(), &folder);
    if (at == FFileList.end()) return false;
    DropSubtree(static_cast<size_t>(at - FFileList.begin()));
    const size_t firstNew = FFileList.size();
    EnterBelow(folder, fresh);
    CountEachLinkOnce(firstNew);
    IndexLists();
    CalculateDirSizes(true, false);
    SortTreeSizeOrder();
    return true;
}

// Everything below the folder at `pos`; the positions of marks not yet counted go with it,
// since the whole count that follows takes every mark as it is.
void TFileTable::DropSubtree(size_t pos) {
    const size_t end = SubtreeEnd(pos);
    std::unordered_set<const TMFT_RECORD*> dropped;
    for (size_t i = pos + 1; i < end; ++i) {
        TMFT_RECORD* e = FFileList[i];
        dropped.insert(e);
        FWalkedLinks.erase(e->RecNo);
    }
    FFileList.erase(FFileList.begin() + static_cast<ptrdiff_t>(pos + 1), FFileList.begin() + static_cast<ptrdiff_t>(end));
    std::erase_if(FDirList, [&dropped](const TMFT_RECORD* d) { return dropped.count(d) != 0; });
    FRemovals.clear();
}

// The fresh walk numbers a folder's listing before its subfolders' listings, so every
// parent is entered before its children.
void TFileTable::EnterBelow(TMFT_RECORD& folder, const TFileTable& fresh) {
    uint64_t next = 24;
    for (const TMFT_RECORD* e : FFileList)
        if (e) next = std::max(next, e->RecNo + 1);
    const TMFT_RECORD* freshRoot = fresh.FFileList.front();
    std::vector<TMFT_RECORD*> placed;  // by the fresh walk's numbers
    for (const TMFT_RECORD* e : fresh.FFileList) {
        if (!e || e == freshRoot) continue;
        TMFT_RECORD* parent = &folder;
        if (e->ParentMFTRec != freshRoot) {
            parent = e->ParentMFTRec && e->ParentMFTRec->RecNo < placed.size() ? placed[e->ParentMFTRec->RecNo] : nullptr;
            if (!parent) continue;
        }
        TMFT_RECORD* r = FStore.NewRecord();
        *r = CopyRecord(*e);
        SetRecordName(FStore, *r, e->Filename, e->FilenameLen);
        r->RecNo = next++;
        r->ParentRec = parent->RecNo;
        r->ParentMFTRec = parent;
        r->Deleted = false;
        r->Marked = false;
        SetIdentity(r->RecNo, fresh.IdentityOf(*e));
        if (const TWalkedLink* link = fresh.WalkedLink(*e)) AddWalkedLink(r->RecNo, *link);
        if (e->RecNo >= placed.size()) placed.resize(e->RecNo + 1, nullptr);
        placed[e->RecNo] = r;
        FFileList.push_back(r);
        if (r->IsFolder()) FDirList.push_back(r);
    }
}

// A file with several names has its allocation counted at one of them. Names outside the
// folder keep what the walk chose (a file outside may also have gained a name inside), unless
// the counted name went with the old subtree; a new name counts only where no other does.
void TFileTable::CountEachLinkOnce(size_t firstNew) {
    auto named = [this](const TMFT_RECORD* e) { return e && !e->Deleted && FWalkedLinks.count(e->RecNo) != 0; };
    std::unordered_set<TEntryIdentity, TIdentityHash> gained;
    for (size_t i = firstNew; i < FFileList.size(); ++i)
        if (named(FFileList[i])) gained.insert(IdentityOf(*FFileList[i]));
    std::unordered_set<TEntryIdentity, TIdentityHash> counted;
    for (size_t i = 0; i < firstNew; ++i) {
        const TMFT_RECORD* e = FFileList[i];
        if (!e || e->Deleted || e->IsFolder() || e->DoNotCountFlag) continue;
        if (named(e) || (!gained.empty() && gained.count(IdentityOf(*e)))) counted.insert(IdentityOf(*e));
    }
    for (size_t i = 0; i < FFileList.size(); ++i) {
        TMFT_RECORD* e = FFileList[i];
        if (!named(e) || (i < firstNew && !e->DoNotCountFlag)) continue;
        e->DoNotCountFlag = !counted.insert(IdentityOf(*e)).second;
    }
}

void TFileTable::IndexLists() {
    FFileListIndex.assign(FFileListIndex.size(), 0);
    FDirListIndex.assign(FDirListIndex.size(), 0);
    for (size_t i = 0; i < FFileList.size(); ++i) {
        const TMFT_RECORD* e = FFileList[i];
        if (!e) continue;
        GrowFor(FFileListIndex, e->RecNo);
        if (e->BaseFileRec == 0 && FFileListIndex[e->RecNo] == 0) FFileListIndex[e->RecNo] = static_cast<int32_t>(i + 1);
    }
    for (size_t i = 0; i < FDirList.size(); ++i) {
        const TMFT_RECORD* d = FDirList[i];
        if (!d) continue;
        GrowFor(FDirListIndex, d->RecNo);
        if (FDirListIndex[d->RecNo] == 0) FDirListIndex[d->RecNo] = static_cast<int32_t>(i + 1);
    }
    FFileCount.store(static_cast<int64_t>(FFileList.size()), std::memory_order_relaxed);
    FDirCount.store(static_cast<int64_t>(FDirList.size()), std::memory_order_relaxed);
}

}  // namespace dorvale
