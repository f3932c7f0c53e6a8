#include "scan_diff.h"

#include <algorithm>
#include <cstdlib>

#include "diff_side.h"
#include "parallel_ranges.h"

namespace dorvale {

namespace {

using diff::kNone;
using diff::TDiffSide;

uint64_t SizeOf(const TMFT_RECORD* r) {
    if (!r) return 0;
    return r->IsFolder() ? r->SubFoldersTotSize : r->FileSize;
}

uint64_t AllocatedOf(const TMFT_RECORD* r) {
    if (!r) return 0;
    if (r->IsFolder()) return r->SubFoldersTotSizeAlloc;
    return r->DoNotCountFlag ? 0 : r->AllocSize;
}

int64_t FilesOf(const TMFT_RECORD* r) {
    if (!r) return 0;
    return r->IsFolder() ? r->SubFoldersNumFiles : 1;
}

int64_t Difference(uint64_t after, uint64_t before) { return static_cast<int64_t>(after - before); }

uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

class TMatcher {
public:
    TMatcher(const TDiffSide& before, const TDiffSide& after, const TDiffOptions& options)
        : FBefore(before), FAfter(after), FOptions(options),
          FPairOfBefore(before.Size(), kNone), FPairOfAfter(after.Size(), kNone), FSameName(after.Size(), 0) {}

    void Run(TDiffSide& before, TDiffSide& after) {
        if (FBefore.Size() == 0 || FAfter.Size() == 0) return;
        Pair(0, 0);
        const bool identity = FOptions.MatchIdentity;
        RunInParts(identity ? 3 : 1, [&](size_t part, size_t parts) {
            for (size_t job = part; job < 3; job += parts) {
                if (job == 0) after.BuildChildIndex();
                else if (job == 1 && identity) before.BuildIdentityIndex();
                else if (job == 2 && identity) after.BuildIdentityIndex();
            }
        });
        if (identity) MatchByIdentity();
        for (uint32_t i = 1; i < FBefore.Size(); ++i) MatchByPath(i);
    }

    uint32_t PairOfBefore(uint32_t i) const { return FPairOfBefore[i]; }
    uint32_t PairOfAfter(uint32_t j) const { return FPairOfAfter[j]; }
    // Another name, or another folder than the old folder's counterpart; once matching is done.
    bool Moved(uint32_t j) const {
        const uint32_t i = FPairOfAfter[j];
        return j != 0 && i != kNone && (FPairOfBefore[FBefore.Parent(i)] != FAfter.Parent(j) || !FSameName[j]);
    }

private:
    void Pair(uint32_t i, uint32_t j) {
        FPairOfBefore[i] = j;
        FPairOfAfter[j] = i;
    }

    bool SameKind(uint32_t i, uint32_t j) const { return FBefore.Record(i).IsFolder() == FAfter.Record(j).IsFolder(); }

    // For an identity that may belong to a new item now, a move is believed when a file kept
    // its size and time, or a folder its name or its folder.
    bool BelievableMove(uint32_t i, uint32_t j, bool sameName) const {
        if (!FOptions.IdentitiesReused) return true;
        const TMFT_RECORD& b = FBefore.Record(i);
        const TMFT_RECORD& a = FAfter.Record(j);
        if (b.IsFolder()) return sameName || FPairOfBefore[FBefore.Parent(i)] == FAfter.Parent(j);
        return b.FileSize == a.FileSize && b.ModifiedDate == a.ModifiedDate;
    }

    // The lookups and name checks run in parallel; the pairs are made in tree order, so that
    // a folder's own pair is known when its entries are judged.
    void MatchByIdentity() {
        std::vector<uint32_t> found(FBefore.Size(), kNone);
        std::vector<uint8_t> sameName(FBefore.Size(), 0);
        RunInParts(8, [&](size_t part, size_t parts) {
            const size_t n = FBefore.Size();
            for (size_t i = std::max<size_t>(1, n * part / parts); i < n * (part + 1) / parts; ++i) {
                const auto place = static_cast<uint32_t>(i);
                const uint64_t id = FBefore.Identity(place);
                if (id == 0 || FBefore.SharesIdentity(place)) continue;
                const uint32_t j = FAfter.FindIdentity(id);
                if (j == kNone || !SameKind(place, j)) continue;
                found[i] = j;
                sameName[i] = FBefore.SameNameHash(place, FAfter, j) && FBefore.SameName(place, FAfter, j);
            }
        });
        for (uint32_t i = 1; i < FBefore.Size(); ++i) {
            const uint32_t j = found[i];
            if (j == kNone) continue;
            const bool moved = FPairOfBefore[FBefore.Parent(i)] != FAfter.Parent(j) || !sameName[i];
            if (moved && !BelievableMove(i, j, sameName[i] != 0)) continue;
            Pair(i, j);
            FSameName[j] = sameName[i];
        }
    }

    void MatchByPath(uint32_t i) {
        if (FPairOfBefore[i] != kNone) return;
        const uint32_t parent = FPairOfBefore[FBefore.Parent(i)];
        if (parent == kNone) return;
        const uint32_t j = FAfter.FindChild(parent, FBefore, i, [&](uint32_t c) {
            return FPairOfAfter[c] == kNone && SameKind(i, c);
        });
        if (j == kNone) return;
        Pair(i, j);
        FSameName[j] = 1;
    }

    const TDiffSide& FBefore;
    const TDiffSide& FAfter;
    const TDiffOptions& FOptions;
    std::vector<uint32_t> FPairOfBefore;
    std::vector<uint32_t> FPairOfAfter;
    std::vector<uint8_t> FSameName;  // by after place: the pair's names are the same
};

TDiffEntry MakeEntry(const TMFT_RECORD* before, const TMFT_RECORD* after, bool moved) {
    TDiffEntry e;
    e.Before = before;
    e.After = after;
    e.SizeDelta = Difference(SizeOf(after), SizeOf(before));
    e.AllocatedDelta = Difference(AllocatedOf(after), AllocatedOf(before));
    e.FilesDelta = static_cast<int32_t>(FilesOf(after) - FilesOf(before));
    if (!before) e.Change = TChange::Added;
    else if (!after) e.Change = TChange::Removed;
    else if (moved) e.Change = TChange::Moved;
    else if (SizeOf(after) > SizeOf(before)) e.Change = TChange::Grown;
    else if (SizeOf(after) < SizeOf(before)) e.Change = TChange::Shrunk;
    return e;
}

void Count(const TDiffEntry& e, TDiffTotals& totals) {
    switch (e.Change) {
        case TChange::Added: ++totals.Added; break;
        case TChange::Removed: ++totals.Removed; break;
        case TChange::Grown: ++totals.Grown; break;
        case TChange::Shrunk: ++totals.Shrunk; break;
        case TChange::Moved: ++totals.Moved; break;
        case TChange::Unchanged: break;
    }
}

}  // namespace

TScanDiff::TScanDiff(const TFileTable& before, const TFileTable& after, const TDiffOptions& options) {
    TDiffSide oldSide(before, options.FoldCase);
    TDiffSide newSide(after, options.FoldCase);
    RunInParts(2, [&](size_t part, size_t parts) {
        for (size_t side = part; side < 2; side += parts) (side == 0 ? oldSide : newSide).Read();
    });
    TMatcher matcher(oldSide, newSide, options);
    matcher.Run(oldSide, newSide);
    size_t removed = 0;
    for (uint32_t i = 0; i < oldSide.Size(); ++i) removed += matcher.PairOfBefore(i) == kNone;
    FEntries.reserve(newSide.Size() + removed);
    FEntries.resize(newSide.Size());
    RunInParts(8, [&](size_t part, size_t parts) {
        const size_t n = newSide.Size();
        for (size_t j = n * part / parts; j < n * (part + 1) / parts; ++j) {
            const auto place = static_cast<uint32_t>(j);
            const uint32_t i = matcher.PairOfAfter(place);
            const TMFT_RECORD* old = i == kNone ? nullptr : &oldSide.Record(i);
            FEntries[j] = MakeEntry(old, &newSide.Record(place), matcher.Moved(place));
        }
    });
    for (uint32_t i = 0; i < oldSide.Size(); ++i)
        if (matcher.PairOfBefore(i) == kNone) FEntries.push_back(MakeEntry(&oldSide.Record(i), nullptr, false));
    const TMFT_RECORD* oldRoot = oldSide.Size() ? &oldSide.Record(0) : nullptr;
    const TMFT_RECORD* newRoot = newSide.Size() ? &newSide.Record(0) : nullptr;
    const TDiffEntry roots = MakeEntry(oldRoot, newRoot, false);
    FTotals.SizeDelta = roots.SizeDelta;
    FTotals.AllocatedDelta = roots.AllocatedDelta;
    FTotals.FilesDelta = roots.FilesDelta;
    const int64_t newFolders = newRoot ? newRoot->SubFoldersNumDirs : 0;
    FTotals.FoldersDelta = newFolders - (oldRoot ? oldRoot->SubFoldersNumDirs : 0);
    for (const TDiffEntry& e : FEntries)
        if (e.Before != oldRoot && e.After != newRoot) Count(e, FTotals);
}

std::vector<const TDiffEntry*> TScanDiff::LargestChanges(size_t limit) const {
    std::vector<const TDiffEntry*> changed;
    for (const TDiffEntry& e : FEntries)
        if (e.Change != TChange::Unchanged) changed.push_back(&e);
    const auto larger = [](const TDiffEntry* a, const TDiffEntry* b) {
        const uint64_t x = Magnitude(a->SizeDelta);
        const uint64_t y = Magnitude(b->SizeDelta);
        return x != y ? x > y : a < b;
    };
    const size_t n = limit == 0 ? changed.size() : std::min(limit, changed.size());
    std::partial_sort(changed.begin(), changed.begin() + static_cast<long>(n), changed.end(), larger);
    changed.resize(n);
    return changed;
}

}  // namespace dorvale
