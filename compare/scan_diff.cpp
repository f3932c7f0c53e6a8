/*
 * Turns two file tables into a list of paired entries with their deltas, and totals over that
 * list. The constructor reads both sides, lets TDiffMatch pair their places, builds the entries
 * from the pairs and the totals from the entries, so each step needs the one before it finished.
 * The sides and the match end with the constructor; the entries stay and point at the records. A
 * null record stands for an entry missing on one side and counts as zero.
 */
#include "scan_diff.h"

#include <algorithm>

#include "diff_match.h"
#include "parallel_ranges.h"

namespace dorvale {

namespace {

using diff::kNone;
using diff::TDiffMatch;
using diff::TDiffSide;

uint64_t SizeOf(const TMFT_RECORD* r) {
    if (!r) return 0;
    return r->IsFolder() ? r->SubFoldersTotSize : r->FileSize;
}

// A file with DoNotCountFlag gives 0 because the folder totals leave its allocation out too, so
// its delta agrees with its folder's.
uint64_t AllocatedOf(const TMFT_RECORD* r) {
    if (!r) return 0;
    if (r->IsFolder()) return r->SubFoldersTotSizeAlloc;
    return r->DoNotCountFlag ? 0 : r->AllocSize;
}

int64_t FilesOf(const TMFT_RECORD* r) {
    if (!r) return 0;
    return r->IsFolder() ? r->SubFoldersNumFiles : 1;
}

// The subtraction wraps and the cast makes it signed: 3 - 5 becomes 2^64 - 2, read as -2. This
// holds while the two values differ by less than 2^63.
int64_t Difference(uint64_t after, uint64_t before) { return static_cast<int64_t>(after - before); }

// Negating after the cast keeps INT64_MIN defined: it gives 2^63, where -v would overflow.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

TDiffEntry MakeEntry(const TMFT_RECORD* before, const TMFT_RECORD* after, bool moved) {
    TDiffEntry e;
    e.Before = before;
    e.After = after;
    e.SizeDelta = Difference(SizeOf(after), SizeOf(before));
    e.AllocatedDelta = Difference(AllocatedOf(after), AllocatedOf(before));
    e.FilesDelta = static_cast<int32_t>(FilesOf(after) - FilesOf(before));
    // The first match wins: an entry that moved and grew is Moved, and only SizeDelta shows the
    // growth. With equal sizes it stays Unchanged, even if AllocatedDelta is not 0.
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

// The after side's entries in its order (filled on helper threads), then the removed ones.
std::vector<TDiffEntry> EntriesOf(const TDiffSide& oldSide, const TDiffSide& newSide, const TDiffMatch& match) {
    // Counted first so that the reserve covers the removed entries appended at the end.
    size_t removed = 0;
    for (uint32_t i = 0; i < oldSide.Size(); ++i) removed += match.PairOfBefore(i) == kNone;
    std::vector<TDiffEntry> entries;
    entries.reserve(newSide.Size() + removed);
    entries.resize(newSide.Size());
    // Each part writes only its own places of the presized vector, so no lock is needed.
    // Neighbours share a bound: with 10 entries in 8 parts, part 3 takes 3 and 4, and part 4
    // starts at 5.
    RunInParts(8, [&](size_t part, size_t parts) {
        const size_t n = newSide.Size();
        for (size_t j = n * part / parts; j < n * (part + 1) / parts; ++j) {
            const auto place = static_cast<uint32_t>(j);
            const uint32_t i = match.PairOfAfter(place);
            const TMFT_RECORD* old = i == kNone ? nullptr : &oldSide.Record(i);
            entries[j] = MakeEntry(old, &newSide.Record(place), match.Moved(place));
        }
    });
    for (uint32_t i = 0; i < oldSide.Size(); ++i)
        if (match.PairOfBefore(i) == kNone) entries.push_back(MakeEntry(&oldSide.Record(i), nullptr, false));
    return entries;
}

TDiffTotals TotalsOf(const std::vector<TDiffEntry>& entries, const TDiffSide& oldSide, const TDiffSide& newSide) {
    const TMFT_RECORD* oldRoot = oldSide.Size() ? &oldSide.Record(0) : nullptr;
    const TMFT_RECORD* newRoot = newSide.Size() ? &newSide.Record(0) : nullptr;
    // A root's totals already hold everything below it; summing the entries would count a file
    // again in each folder above it.
    const TDiffEntry roots = MakeEntry(oldRoot, newRoot, false);
    TDiffTotals totals;
    totals.SizeDelta = roots.SizeDelta;
    totals.AllocatedDelta = roots.AllocatedDelta;
    totals.FilesDelta = roots.FilesDelta;
    const int64_t newFolders = newRoot ? newRoot->SubFoldersNumDirs : 0;
    totals.FoldersDelta = newFolders - (oldRoot ? oldRoot->SubFoldersNumDirs : 0);
    // The null tests matter when a side is empty: oldRoot is then null, as is Before in an added
    // entry, which would pass for the root and go uncounted.
    for (const TDiffEntry& e : entries)
        if (!(e.Before && e.Before == oldRoot) && !(e.After && e.After == newRoot)) Count(e, totals);
    return totals;
}

}  // namespace

TScanDiff::TScanDiff(const TFileTable& before, const TFileTable& after, const TDiffOptions& options) {
    TDiffSide oldSide(before, options.FoldCase);
    TDiffSide newSide(after, options.FoldCase);
    RunInParts(2, [&](size_t part, size_t parts) {
        for (size_t side = part; side < 2; side += parts) (side == 0 ? oldSide : newSide).Read();
    });
    TDiffMatch match(oldSide, newSide, options);
    match.Run();
    FEntries = EntriesOf(oldSide, newSide, match);
    FTotals = TotalsOf(FEntries, oldSide, newSide);
}

std::vector<const TDiffEntry*> TScanDiff::LargestChanges(size_t limit) const {
    std::vector<const TDiffEntry*> changed;
    for (const TDiffEntry& e : FEntries)
        if (e.Change != TChange::Unchanged) changed.push_back(&e);
    // Both pointers lead into FEntries, so the lower address is the earlier entry. This settles
    // ties, which partial_sort alone would leave in no fixed order.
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
