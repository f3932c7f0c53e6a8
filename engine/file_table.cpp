// Entering decoded records into the table, orphans, teardown and index lookups.
#include "file_table.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "le_bytes.h"
#include "upcase.h"

namespace dorvale {

namespace {

constexpr uint64_t kRootRecNo = 5;
constexpr int kIndexGrowth = 10000;

int32_t IndexLookup(const std::vector<int32_t>& index, uint64_t recno) {
    return recno < index.size() ? index[recno] - 1 : -1;
}

void GrowIndex(std::vector<int32_t>& index, uint64_t recno) {
    if (index.size() < recno + 1) index.resize(recno + kIndexGrowth, 0);
}

// Copies every field, taking over the name buffer and arrays.
void MoveRecordInto(TMFT_RECORD& dest, TMFT_RECORD& src) {
    dest = std::move(src);
    src.Filename = nullptr;
    src.FilenameLen = 0;
}

}  // namespace

int32_t TFileTable::SearchDirRec(uint64_t recno) const { return IndexLookup(FDirListIndex, recno); }

TMFT_RECORD* TFileTable::FileEntryOf(uint64_t recno) const {
    const int32_t pos = FileListIndexOf(recno);
    return pos >= 0 && static_cast<size_t>(pos) < FFileList.size() ? FFileList[pos] : nullptr;
}

TMFT_RECORD* TFileTable::FindIndexed(uint64_t recno) const {
    TMFT_RECORD* const* found = FIndexFileList.Find(recno);
    return found ? *found : nullptr;
}

TMFT_RECORD* TFileTable::FindBaseEntry(uint64_t base) const {
    if (TMFT_RECORD* found = FindIndexed(base)) return found;
    if (TMFT_RECORD* const* found = FExFileList.Find(base)) return *found;
    return FileEntryOf(base);
}

const TWalkedLink* TFileTable::WalkedLink(const TMFT_RECORD& rec) const {
    const auto it = FWalkedLinks.find(rec.RecNo);
    return it == FWalkedLinks.end() ? nullptr : &it->second;
}

void TFileTable::SetIdentity(uint64_t recno, const TEntryIdentity& identity) {
    FKeepsIdentities = true;
    if (recno >= FIdentities.size()) FIdentities.resize(std::max<size_t>(recno + 1, FIdentities.size() * 2));
    FIdentities[recno] = identity;
}

void TFileTable::SetSequence(uint64_t recno, uint16_t sequence) {
    if (recno >= FSequences.size()) FSequences.resize(std::max<size_t>(recno + 1, FSequences.size() * 2));
    FSequences[recno] = sequence;
}

TEntryIdentity TFileTable::IdentityOf(const TMFT_RECORD& rec) const {
    if (!FKeepsIdentities) {
        const uint64_t sequence = rec.RecNo < FSequences.size() ? FSequences[rec.RecNo] : 0;
        return {0, rec.RecNo | sequence << 48};
    }
    return rec.RecNo < FIdentities.size() ? FIdentities[rec.RecNo] : TEntryIdentity{};
}

const TMFT_RECORD* TFileTable::Root() const {
    const int32_t pos = SearchDirRec(kRootRecNo);
    const TMFT_RECORD* root = pos >= 0 ? FDirList[pos] : nullptr;
    return root && root->IsNamed() && !root->ParentMFTRec ? root : nullptr;
}

int32_t TFileTable::FileListIndexOf(uint64_t recno) const {
    return IndexLookup(FFileListIndex, recno);
}

void TFileTable::AddToFileList(TMFT_RECORD* rec) {
    FInTreeOrder = false;
    FCounted = false;
    FFileList.push_back(rec);
    GrowIndex(FFileListIndex, rec->RecNo);
    if (rec->BaseFileRec == 0 && FFileListIndex[rec->RecNo] == 0)
        FFileListIndex[rec->RecNo] = static_cast<int32_t>(FFileList.size());
    FFileCount.store(static_cast<int64_t>(FFileList.size()), std::memory_order_relaxed);
}

void TFileTable::AddToDirList(TMFT_RECORD* rec) {
    FDirList.push_back(rec);
    GrowIndex(FDirListIndex, rec->RecNo);
    if (FDirListIndex[rec->RecNo] == 0)
        FDirListIndex[rec->RecNo] = static_cast<int32_t>(FDirList.size());
    FDirCount.store(static_cast<int64_t>(FDirList.size()), std::memory_order_relaxed);
}

TMFT_RECORD* TFileTable::NewEntryFrom(TMFT_RECORD& rec) {
    TMFT_RECORD* entry = FStore.NewRecord();
    MoveRecordInto(*entry, rec);
    return entry;
}

TMFT_RECORD* TFileTable::MakePlaceholder(uint64_t recno) {
    TMFT_RECORD* holder = FStore.NewRecord();
    holder->RecNo = recno;
    holder->FileRecFlags = kRecDirectory;
    AddToDirList(holder);
    AddToFileList(holder);
    return holder;
}

bool TFileTable::AddRecord(TMFT_RECORD& rec, bool isLink) {
    if (rec.ParentRec == 0 && !ValidMFTRecNo(rec.RecNo)) return false;
    if ((rec.FileRecFlags & kRecInUse) == 0) return false;
    return rec.IsFolder() || ExtendsFolder(rec) ? AddFolderRecord(rec) : AddFileRecord(rec, isLink);
}

// ntfs-3g leaves the folder flag off a folder's extension records; the base entry tells,
// once the base's own record is in (a placeholder alone may stand for a file named as a parent).
bool TFileTable::ExtendsFolder(const TMFT_RECORD& rec) const {
    if (rec.BaseFileRec == 0) return false;
    const int32_t pos = SearchDirRec(RecordNumberOf(rec.BaseFileRec));
    return pos >= 0 && FDirList[pos] && (FDirList[pos]->FileRecFlags & kRecInUse) != 0;
}

bool TFileTable::AddFolderRecord(TMFT_RECORD& rec) {
    const uint64_t ownNo = rec.RecNo;
    const uint64_t parentNo = RecordNumberOf(rec.ParentRec);
    TMFT_RECORD* d = nullptr;
    bool isNew = false;
    bool tookOver = false;
    if (rec.BaseFileRec == 0) {
        const int32_t pos = SearchDirRec(ownNo);
        if (pos >= 0 && FDirList[pos] && FDirList[pos]->IsNamed()) return false;
        if (pos >= 0 && FDirList[pos]) {
            MoveRecordInto(*FDirList[pos], rec);
            d = FDirList[pos];
            tookOver = true;
        } else {
            d = NewEntryFrom(rec);
            isNew = true;
        }
    } else {
        const uint64_t b = RecordNumberOf(rec.BaseFileRec);
        const int32_t pos = SearchDirRec(b);
        if (pos >= 0 && FDirList[pos] && FDirList[pos]->IsNamed()) return false;
        if (pos >= 0 && FDirList[pos]) {
            d = FDirList[pos];
            if (rec.IsNamed()) {
                d->Filename = rec.Filename;
                d->FilenameLen = rec.FilenameLen;
                d->ParentRec = rec.ParentRec;
            }
            d->RecNo = b;
        } else {
            d = NewEntryFrom(rec);
            d->RecNo = b;
            isNew = true;
        }
    }
    // Record 0 is $MFT, never a folder's parent, whatever its flags say.
    const int32_t p = parentNo != 0 ? SearchDirRec(parentNo) : -1;
    // The volume root names itself as its parent, whether or not it is listed yet. Whatever
    // else it names, it stays the top: a parent would close a cycle through the root.
    const bool selfParent = (p >= 0 && FDirList[p] == d) || parentNo == d->RecNo;
    if (selfParent || d->RecNo == kRootRecNo) {
        if (d->FilenameLen == 1 && d->Filename[0] == u'.') {
            d->Filename = FStore.CopyName(FRootName.data(), FRootName.size());
            d->FilenameLen = static_cast<uint8_t>(FRootName.size() > 255 ? 255 : FRootName.size());
        }
    } else if (p >= 0 && FDirList[p]) {
        d->ParentMFTRec = FDirList[p];
    } else if (p < 0 && ownNo != kRootRecNo && parentNo != 0 && parentNo < FRecordLimit) {
        d->ParentMFTRec = MakePlaceholder(parentNo);
    }
    if (isNew) {
        AddToDirList(d);
        AddToFileList(d);
    }
    return isNew || tookOver;
}

bool TFileTable::AddFileRecord(TMFT_RECORD& rec, bool isLink) {
    const uint64_t k = rec.BaseFileRec != 0 ? RecordNumberOf(rec.BaseFileRec) : rec.RecNo;
    const uint64_t parentNo = RecordNumberOf(rec.ParentRec);
    TMFT_RECORD* e = nullptr;
    if (TMFT_RECORD* const* found = FExFileList.Find(k)) e = *found;
    if (e) {
        if (e->FileSize == 0 && rec.FileSize > 0) e->FileSize = rec.FileSize;
        if (e->AllocSize == 0 && rec.AllocSize > 0) e->AllocSize = rec.AllocSize;
        if (static_cast<int64_t>(e->ModifiedDate) == 0) e->ModifiedDate = rec.ModifiedDate;
        e->FileFlags |= rec.FileFlags;
        e->DOSAttrib |= rec.DOSAttrib;
        if (!isLink && e->IsNamed() && rec.BaseFileRec == 0) return false;
        if (rec.IsNamed() && !e->IsNamed()) {
            e->Filename = rec.Filename;
            e->FilenameLen = rec.FilenameLen;
            e->ParentRec = rec.ParentRec;
        }
        if (isLink && e->IsNamed()) {
            if (RecordNumberOf(e->ParentRec) == parentNo &&
                SameName(rec.Filename, e->Filename)) {
                e->DoNotCountFlag = false;
                return false;
            }
            e = nullptr;
        }
    }
    bool isNew = false;
    if (!e) {
        // An extension record whose base is already entered completes that entry through the
        // decoder; as an entry of its own it would count the file twice.
        if (rec.BaseFileRec != 0 && !isLink && (rec.RecNo > k || FileListIndexOf(k) >= 0))
            return false;
        e = NewEntryFrom(rec);
        if (e->IndexMe) FIndexFileList.InsertFirst(e->RecNo, e);
        e->RecNo = k;
        isNew = true;
    }
    const int32_t p = parentNo != 0 ? SearchDirRec(parentNo) : -1;
    if (p >= 0 && FDirList[p]) {
        if (!e->ParentMFTRec) e->ParentMFTRec = FDirList[p];
    } else if (parentNo != 0 && parentNo < FRecordLimit) {
        TMFT_RECORD* holder = MakePlaceholder(parentNo);
        if (!e->ParentMFTRec) e->ParentMFTRec = holder;
    }
    if (!isNew) return false;
    if (!e->IsNamed() || e->BaseFileRec != 0 || (e->FileSize == 0 && !isLink))
        FExFileList.InsertFirst(k, e);
    if (e->AllocSize == 0 && e->FileSize == 0) FBaseFileList.At(k).push_back(e);
    AddToFileList(e);
    return true;
}

namespace {

// What the orphan removal knows of an entry's chain, kept in WorkSlot during the pass.
constexpr uint32_t kChainUnknown = 0;
constexpr uint32_t kChainOnPath = 1;  // met on the walk now under way
constexpr uint32_t kChainRooted = 2;
constexpr uint32_t kChainOrphan = 3;

}  // namespace

// True when `e`'s parent chain reaches `root` (with no root: when it ends) without running
// into a cycle, at any depth. Every record a walk passes keeps the answer in WorkSlot, so each
// record is walked over once in the whole pass.
bool TFileTable::ReachesRoot(const TMFT_RECORD* root, TMFT_RECORD* e) {
    std::vector<TMFT_RECORD*>& path = FScratchPath;
    path.clear();
    uint32_t answer = kChainOrphan;
    for (TMFT_RECORD* a = e;; a = a->ParentMFTRec) {
        if (a == root) {
            answer = kChainRooted;
            break;
        }
        if (!a) {
            answer = root ? kChainOrphan : kChainRooted;
            break;
        }
        if (a->WorkSlot == kChainOnPath) break;  // a cycle
        if (a->WorkSlot != kChainUnknown) {
            answer = a->WorkSlot;
            break;
        }
        a->WorkSlot = kChainOnPath;
        path.push_back(a);
    }
    for (TMFT_RECORD* a : path) a->WorkSlot = answer;
    return answer == kChainRooted;
}

size_t TFileTable::RemoveOrphans() {
    const int32_t rootPos = SearchDirRec(kRootRecNo);
    TMFT_RECORD* root = rootPos >= 0 ? FDirList[rootPos] : nullptr;
    std::vector<size_t> orphans;
    for (size_t i = 0; i < FFileList.size(); ++i) {
        TMFT_RECORD* e = FFileList[i];
        if (e && e != root && !ReachesRoot(root, e)) orphans.push_back(i);
    }
    for (TMFT_RECORD* e : FFileList)
        if (e) e->WorkSlot = 0;
    std::unordered_set<const TMFT_RECORD*> removedFolders;
    for (auto it = orphans.rbegin(); it != orphans.rend(); ++it) {
        TMFT_RECORD* e = FFileList[*it];
        if (e->IsFolder()) removedFolders.insert(e);
        FreeRecordContents(*e);
        FFileList[*it] = nullptr;
    }
    // Swept by pointer: a folder's slot is emptied even where its number was indexed elsewhere.
    if (!removedFolders.empty())
        for (TMFT_RECORD*& d : FDirList)
            if (d && removedFolders.count(d)) d = nullptr;
    return orphans.size();
}

// A hard-link entry made in an extension record holds the sizes known when it was made,
// and a later $DATA there overwrites them with the extension's own; every name of a file
// shows the file's sizes, so they are taken from its own entry once all records are in.
void TFileTable::EqualiseLinkSizes() {
    for (TMFT_RECORD* e : FFileList) {
        if (!e || !e->DoNotCountFlag || e->IsFolder()) continue;
        const TMFT_RECORD* own = FileEntryOf(e->RecNo);
        if (!own || own == e || own->IsFolder()) continue;
        e->FileSize = own->FileSize;
        e->AllocSize = own->AllocSize;
    }
}

void TFileTable::FreeRecordContents(TMFT_RECORD& rec) {
    rec.Filename = nullptr;
    rec.FilenameLen = 0;
    rec.Arrays.reset();
    rec.NumDataRuns = 0;
    rec.NumAttrib = 0;
}

void TFileTable::Prepare(uint64_t expected) {
    FRecordLimit = expected;
    FFileList.reserve(expected);
    FFileListIndex.assign(expected, 0);
    FDirListIndex.assign(expected, 0);
    FSequences.assign(expected, 0);
    // Only a few entries wait in the keyed lists (extensions, hard links, empty files).
    const size_t few = static_cast<size_t>(expected / 16);
    FExFileList.Reserve(expected, few);
    FIndexFileList.Reserve(expected, few / 4);
    FBaseFileList.Reserve(expected, few);
}

// Names live in the store and each record's arrays go with it, so clearing the store frees
// every record's contents at once.
void TFileTable::Clear() {
    FDirList.clear();
    FFileList.clear();
    FExFileList.Clear();
    FIndexFileList.Clear();
    FBaseFileList.Clear();
    FFileListIndex.clear();
    FDirListIndex.clear();
    FWalkedLinks.clear();
    FIdentities.clear();
    FSequences.clear();
    FKeepsIdentities = false;
    FRemovals.clear();
    FStore.Clear();
    FRecordLimit = UINT64_MAX;
    FInTreeOrder = false;
    FCounted = false;
    FFileCount = 0;
    FDirCount = 0;
}

}  // namespace dorvale
