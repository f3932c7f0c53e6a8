// Folder totals: files give their sizes to their folders, then folders hand their sums to
// their parents children first, each folder once; after removals, only the removed entries'
// subtrees and the folders above them are counted again.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "file_table.h"
#include "ntfs_files.h"
#include "parallel_ranges.h"
#include "sibling_groups.h"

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

// Sizes stop at the largest value rather than wrap; `capped` remembers that one did.
void AddCapped(uint64_t& sum, uint64_t value, bool& capped) {
    if (__builtin_add_overflow(sum, value, &sum)) {
        sum = UINT64_MAX;
        capped = true;
    }
}

constexpr uint32_t kNoParent = UINT32_MAX;

// Hands every item's sums to its parent's once all the items below it have (their number in
// each item's Pending), children first, each item once, so the cost is linear whatever the
// depth. Items still waiting then lie on parent cycles: each cycle's whole content, its
// members' sums together, goes to `member(item, content)` for every member.
template <class TSums, class TParentOf, class TMerge, class TMember>
void FoldUp(std::vector<TSums>& sums, TParentOf parentOf, TMerge merge, TMember member) {
    std::vector<uint32_t> ready;
    for (uint32_t k = 0; k < sums.size(); ++k)
        if (sums[k].Pending == 0) ready.push_back(k);
    while (!ready.empty()) {
        const uint32_t k = ready.back();
        ready.pop_back();
        const uint32_t p = parentOf(k);
        if (p == kNoParent) continue;
        merge(sums[p], sums[k]);
        if (--sums[p].Pending == 0) ready.push_back(p);
    }
    std::vector<uint32_t> ring;
    for (uint32_t k = 0; k < sums.size(); ++k) {
        if (sums[k].Pending == 0) continue;
        ring.clear();
        TSums all;
        for (uint32_t m = k; sums[m].Pending != 0; m = parentOf(m)) {
            sums[m].Pending = 0;
            ring.push_back(m);
            merge(all, sums[m]);
        }
        for (uint32_t m : ring) member(m, all);
    }
}

// What this count found below one folder; kept apart from the record, whose fields may hold
// an earlier count when there is no reset.
struct TBelow {
    uint64_t Size = 0;
    uint64_t Alloc = 0;
    double Newest = -std::numeric_limits<double>::infinity();  // newest file time
    int32_t Files = 0;
    int32_t Dirs = 0;
    uint32_t Pending = 0;  // subfolders not yet handed over
};

// Each folder's own files are summed within its group of siblings, the groups split over
// threads; then the folders hand their sums to their parents, children first, in arrays of
// their own, and the sums reach the folder records on threads again.
class TTotalsPass {
public:
    explicit TTotalsPass(const std::vector<TMFT_RECORD*>& list) : FGroups(GroupSiblings(list)) {}

    bool Run() {
        const size_t slots = FGroups.Groups();
        FBelow.resize(slots);
        FParent.assign(slots, 0);
        ForGroupRanges(FGroups, [&](size_t first, size_t last) {
            bool capped = false;
            for (size_t g = first; g < last; ++g) AddGroup(g, capped);
            if (capped) FCapped = true;
        });
        bool foldCapped = false;
        // A cycle's members are subfolders of each other, so each holds the cycle's content
        // less itself.
        FoldUp(
            FBelow, [&](uint32_t s) { return FParent[s] == 0 ? kNoParent : FParent[s]; },
            [&](TBelow& into, const TBelow& from) { Merge(into, from, foldCapped); },
            [&](uint32_t m, const TBelow& all) {
                FBelow[m] = all;
                if (!FGroups.Folders[m]->Deleted) FBelow[m].Dirs -= 1;
            });
        if (foldCapped) FCapped = true;
        RunInParts(slots / kFoldersPerPart + 1, [&](size_t part, size_t parts) {
            bool capped = false;
            for (size_t s = std::max<size_t>(1, slots * part / parts); s < slots * (part + 1) / parts; ++s) {
                TMFT_RECORD& f = *FGroups.Folders[s];
                Store(f, FBelow[s], capped);
                f.WorkSlot = 0;
            }
            if (capped) FCapped = true;
        });
        return FCapped;
    }

private:
    static constexpr size_t kFoldersPerPart = 20000;

    // Group 0 holds the entries without a listed parent folder: they only get their own sizes.
    // A folder that is its own parent is a top of the tree and hands nothing up.
    void AddGroup(size_t g, bool& capped) {
        TMFT_RECORD* p = FGroups.Folders[g];
        TBelow& b = FBelow[g];
        uint32_t files = 0, dirs = 0;
        uint64_t size = 0, alloc = 0;
        for (uint32_t k = FGroups.Start[g]; k < FGroups.Start[g + 1]; ++k) {
            TMFT_RECORD& r = *FGroups.Children[k];
            if (r.IsFolder()) {
                if (!p || &r == p) continue;
                FParent[r.WorkSlot] = static_cast<uint32_t>(g);
                ++b.Pending;
                if (!r.Deleted) ++dirs;
                continue;
            }
            r.ThisFolderTotSize = r.SubFoldersTotSize = r.FileSize;
            r.ThisFolderTotSizeAlloc = r.SubFoldersTotSizeAlloc = r.AllocSize;
            if (!p || r.Deleted) continue;
            ++files;
            AddCapped(alloc, r.DoNotCountFlag ? 0 : r.AllocSize, capped);
            AddCapped(size, r.FileSize, capped);
            if (r.ModifiedDate > b.Newest) b.Newest = r.ModifiedDate;
        }
        if (!p) return;
        p->ThisFolderNumFiles += static_cast<int32_t>(files);
        p->ThisFolderNumDirs += static_cast<int32_t>(dirs);
        AddCapped(p->ThisFolderTotSizeAlloc, alloc, capped);
        AddCapped(p->ThisFolderTotSize, size, capped);
        b.Files = static_cast<int32_t>(files);
        b.Dirs = static_cast<int32_t>(dirs);
        b.Size = size;
        b.Alloc = alloc;
    }

    static void Merge(TBelow& into, const TBelow& from, bool& capped) {
        into.Files += from.Files;
        into.Dirs += from.Dirs;
        AddCapped(into.Size, from.Size, capped);
        AddCapped(into.Alloc, from.Alloc, capped);
        if (from.Newest > into.Newest) into.Newest = from.Newest;
    }

    static void Store(TMFT_RECORD& f, const TBelow& b, bool& capped) {
        f.SubFoldersNumFiles += b.Files;
        f.SubFoldersNumDirs += b.Dirs;
        AddCapped(f.SubFoldersTotSize, b.Size, capped);
        AddCapped(f.SubFoldersTotSizeAlloc, b.Alloc, capped);
        if (b.Newest > f.ModifiedDate) f.ModifiedDate = b.Newest;
    }

    TSiblingGroups FGroups;
    std::vector<TBelow> FBelow;      // by slot
    std::vector<uint32_t> FParent;   // by slot: the parent folder's slot, 0 for a top
    std::atomic<bool> FCapped = false;
};

}  // namespace

bool TFileTable::CalculateDirSizes(bool reset, bool applyUpcaseFactor) {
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
    if (num != den)
        for (TMFT_RECORD* r : FFileList)
            if (r)
                r->AllocSize = static_cast<uint64_t>(static_cast<unsigned __int128>(r->AllocSize) *
                                                     static_cast<uint64_t>(num) / static_cast<uint64_t>(den));
    return TTotalsPass(FFileList).Run();
}

void TNTFS_FILES::CalculateDirSizes(bool reset) {
    static const std::string kCapped = "Some totals are larger than " + std::to_string(UINT64_MAX) +
                                       " bytes and were cut to that";
    if (!FTable->CalculateDirSizes(reset, Traits().ApplyUpcaseFactor)) return;
    for (const std::string& w : Warnings)
        if (w == kCapped) return;
    Warnings.push_back(kCapped);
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

namespace {

// What removed entries gave a folder's subtree totals at the last count.
struct TTaken {
    uint64_t Size = 0;
    uint64_t Alloc = 0;
    int32_t Files = 0;
    int32_t Dirs = 0;
    uint32_t Pending = 0;  // folders below it still to hand theirs over

    void Add(const TTaken& t) {
        Files += t.Files;
        Dirs += t.Dirs;
        Size += t.Size;
        Alloc += t.Alloc;
    }
    void Remove(const TTaken& t) {
        Files -= t.Files;
        Dirs -= t.Dirs;
        Size -= t.Size;
        Alloc -= t.Alloc;
    }
    void TakeFrom(TMFT_RECORD& f) const {
        f.SubFoldersNumFiles -= Files;
        f.SubFoldersNumDirs -= Dirs;
        f.SubFoldersTotSize -= Size;
        f.SubFoldersTotSizeAlloc -= Alloc;
    }
};

TTaken GivenAbove(const TMFT_RECORD& r) {
    if (r.IsFolder())
        return {r.SubFoldersTotSize, r.SubFoldersTotSizeAlloc, r.SubFoldersNumFiles, r.SubFoldersNumDirs + 1};
    return {r.FileSize, r.DoNotCountFlag ? 0 : r.AllocSize, 1, 0};
}

// The removals no other one holds, by position: an earlier removal inside a later one is part
// of what the later one gave. Subtrees are ranges of the tree order, nested or apart.
std::vector<std::pair<size_t, size_t>> OuterRanges(std::vector<std::pair<size_t, size_t>> ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<size_t, size_t>> outer;
    for (const auto& r : ranges)
        if (outer.empty() || r.first >= outer.back().second) outer.push_back(r);
    return outer;
}

// Each outermost removed entry's totals at the last count come off its parent; then the
// folders above hand what came off them to their parents, children first, each folder once,
// so the cost is the removed entries plus the folders above them, however deep.
class TRecountPass {
public:
    explicit TRecountPass(const std::vector<TMFT_RECORD*>& list) : FList(list) {}

    void Run(const std::vector<std::pair<size_t, size_t>>& outer) {
        for (const auto& range : outer) TakeOffParent(*FList[range.first]);
        for (size_t k = 0; k < FAbove.size(); ++k) {
            TMFT_RECORD* q = FAbove[k]->ParentMFTRec;
            if (q && q != FAbove[k]) ++FTaken[SlotOf(q)].Pending;
        }
        // A cycle's member is above everything that reached the cycle except itself.
        FoldUp(
            FTaken,
            [&](uint32_t k) {
                TMFT_RECORD* q = FAbove[k]->ParentMFTRec;
                return q && q != FAbove[k] ? q->WorkSlot - 1 : kNoParent;
            },
            [](TTaken& into, const TTaken& from) { into.Add(from); },
            [&](uint32_t m, const TTaken& all) {
                FTaken[m] = all;
                if (FRemovedEntries.count(FAbove[m])) FTaken[m].Remove(GivenAbove(*FAbove[m]));
            });
        for (size_t k = 0; k < FAbove.size(); ++k) {
            FTaken[k].TakeFrom(*FAbove[k]);
            FAbove[k]->WorkSlot = 0;
        }
    }

private:
    // WorkSlot holds each folder's place in FAbove + 1 while the pass runs.
    size_t SlotOf(TMFT_RECORD* f) {
        if (f->WorkSlot == 0) {
            FAbove.push_back(f);
            FTaken.emplace_back();
            f->WorkSlot = static_cast<uint32_t>(FAbove.size());
        }
        return f->WorkSlot - 1;
    }

    void TakeOffParent(TMFT_RECORD& r) {
        FRemovedEntries.insert(&r);
        TMFT_RECORD* p = r.ParentMFTRec;
        if (!p || p == &r) return;
        const TTaken t = GivenAbove(r);
        if (r.IsFolder()) {
            p->ThisFolderNumDirs -= 1;
        } else {
            p->ThisFolderNumFiles -= 1;
            p->ThisFolderTotSize -= t.Size;
            p->ThisFolderTotSizeAlloc -= t.Alloc;
        }
        FTaken[SlotOf(p)].Add(t);
    }

    const std::vector<TMFT_RECORD*>& FList;
    std::vector<TMFT_RECORD*> FAbove;  // every folder above a removal
    std::vector<TTaken> FTaken;
    std::unordered_set<const TMFT_RECORD*> FRemovedEntries;
};

}  // namespace

// The folders inside a removal hold only removed entries and are cleared.
void TFileTable::RecountRemoved() {
    if (FRemovals.empty()) return;
    std::vector<std::pair<size_t, size_t>> ranges;
    for (const TRemoval& removal : FRemovals) ranges.emplace_back(removal.Begin, removal.End);
    FRemovals.clear();
    const std::vector<std::pair<size_t, size_t>> outer = OuterRanges(std::move(ranges));
    TRecountPass(FFileList).Run(outer);
    for (const auto& [begin, end] : outer)
        for (size_t i = begin; i < end; ++i)
            if (FFileList[i]->IsFolder()) ClearTotals(*FFileList[i]);
}

}  // namespace dorvale
