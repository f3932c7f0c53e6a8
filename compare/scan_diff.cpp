#include "scan_diff.h"

#include <algorithm>
#include <cstdlib>

#include "diff_side.h"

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

class TMatcher {
public:
    TMatcher(const TDiffSide& before, const TDiffSide& after, const TDiffOptions& options)
        : FBefore(before), FAfter(after), FOptions(options),
          FPairOfBefore(before.Size(), kNone), FPairOfAfter(after.Size(), kNone) {}

    void Run(TDiffSide& before, TDiffSide& after) {
        if (FBefore.Size() == 0 || FAfter.Size() == 0) return;
        Pair(0, 0);
        if (FOptions.MatchIdentity) {
            before.BuildIdentityIndex();
            after.BuildIdentityIndex();
            for (uint32_t i = 1; i < FBefore.Size(); ++i) MatchByIdentity(i);
        }
        after.BuildChildIndex();
        for (uint32_t i = 1; i < FBefore.Size(); ++i) MatchByPath(i);
    }

    uint32_t PairOfBefore(uint32_t i) const { return FPairOfBefore[i]; }
    uint32_t PairOfAfter(uint32_t j) const { return FPairOfAfter[j]; }

    // Moved: another name, or another folder than the old folder's counterpart.
    bool Moved(uint32_t i, uint32_t j) const {
        if (j == 0) return false;
        return FPairOfBefore[FBefore.Parent(i)] != FAfter.Parent(j) || !FBefore.SameName(i, FAfter, j);
    }

private:
    void Pair(uint32_t i, uint32_t j) {
        FPairOfBefore[i] = j;
        FPairOfAfter[j] = i;
    }

    bool SameKind(uint32_t i, uint32_t j) const { return FBefore.Record(i).IsFolder() == FAfter.Record(j).IsFolder(); }

    bool PlausiblySame(uint32_t i, uint32_t j) const {
        if (!FOptions.IdentitiesReused || !Moved(i, j)) return true;
        const TMFT_RECORD& b = FBefore.Record(i);
        const TMFT_RECORD& a = FAfter.Record(j);
        if (b.IsFolder())
            return FBefore.SameName(i, FAfter, j) || FPairOfBefore[FBefore.Parent(i)] == FAfter.Parent(j);
        return b.FileSize == a.FileSize && b.ModifiedDate == a.ModifiedDate;
    }

    void MatchByIdentity(uint32_t i) {
        if (FBefore.FindIdentity(FBefore.Identity(i)) != i) return;
        const uint32_t j = FAfter.FindIdentity(FBefore.Identity(i));
        if (j == kNone || FPairOfAfter[j] != kNone || !SameKind(i, j) || !PlausiblySame(i, j)) return;
        Pair(i, j);
    }

    void MatchByPath(uint32_t i) {
        if (FPairOfBefore[i] != kNone) return;
        const uint32_t parent = FPairOfBefore[FBefore.Parent(i)];
        if (parent == kNone) return;
        const uint32_t j = FAfter.FindChild(parent, FBefore, i, [&](uint32_t c) {
            return FPairOfAfter[c] == kNone && SameKind(i, c);
        });
        if (j != kNone) Pair(i, j);
    }

    const TDiffSide& FBefore;
    const TDiffSide& FAfter;
    const TDiffOptions& FOptions;
    std::vector<uint32_t> FPairOfBefore;
    std::vector<uint32_t> FPairOfAfter;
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
    TMatcher matcher(oldSide, newSide, options);
    matcher.Run(oldSide, newSide);
    FEntries.reserve(newSide.Size());
    for (uint32_t j = 0; j < newSide.Size(); ++j) {
        const uint32_t i = matcher.PairOfAfter(j);
        const TMFT_RECORD* old = i == kNone ? nullptr : &oldSide.Record(i);
        FEntries.push_back(MakeEntry(old, &newSide.Record(j), i != kNone && matcher.Moved(i, j)));
    }
    for (uint32_t i = 0; i < oldSide.Size(); ++i)
        if (matcher.PairOfBefore(i) == kNone) FEntries.push_back(MakeEntry(&oldSide.Record(i), nullptr, false));
    const TMFT_RECORD* oldRoot = oldSide.Size() ? &oldSide.Record(0) : nullptr;
    const TMFT_RECORD* newRoot = newSide.Size() ? &newSide.Record(0) : nullptr;
    const TDiffEntry roots = MakeEntry(oldRoot, newRoot, false);
    FTotals.SizeDelta = roots.SizeDelta;
    FTotals.AllocatedDelta = roots.AllocatedDelta;
    FTotals.FilesDelta = roots.FilesDelta;
    FTotals.FoldersDelta = int64_t{newRoot ? newRoot->SubFoldersNumDirs : 0} - (oldRoot ? oldRoot->SubFoldersNumDirs : 0);
    for (const TDiffEntry& e : FEntries)
        if (e.Before != oldRoot && e.After != newRoot) Count(e, FTotals);
}

std::vector<const TDiffEntry*> TScanDiff::LargestChanges(size_t limit) const {
    std::vector<const TDiffEntry*> changed;
    for (const TDiffEntry& e : FEntries)
        if (e.Change != TChange::Unchanged) changed.push_back(&e);
    const auto larger = [](const TDiffEntry* a, const TDiffEntry* b) {
        const uint64_t x = a->SizeDelta < 0 ? 0 - static_cast<uint64_t>(a->SizeDelta) : static_cast<uint64_t>(a->SizeDelta);
        const uint64_t y = b->SizeDelta < 0 ? 0 - static_cast<uint64_t>(b->SizeDelta) : static_cast<uint64_t>(b->SizeDelta);
        return x != y ? x > y : a < b;
    };
    const size_t n = limit == 0 ? changed.size() : std::min(limit, changed.size());
    std::partial_sort(changed.begin(), changed.begin() + static_cast<long>(n), changed.end(), larger);
    changed.resize(n);
    return changed;
}

}  // namespace dorvale
