#include "diff_match.h"

#include <algorithm>

#include "parallel_ranges.h"

namespace dorvale::diff {

namespace {

// Waves smaller than this are looked up on the calling thread.
constexpr size_t kParallelWave = 4096;

}  // namespace

TDiffMatch::TDiffMatch(TDiffSide& before, TDiffSide& after, const TDiffOptions& options)
    : FBefore(before), FAfter(after), FOptions(options), FPairOfBefore(before.Size(), kNone),
      FPairOfAfter(after.Size(), kNone), FSameName(after.Size(), 0) {}

void TDiffMatch::Run() {
    if (FBefore.Size() == 0 || FAfter.Size() == 0) return;
    Pair(0, 0);
    const bool identity = FOptions.MatchIdentity;
    RunInParts(identity ? 3 : 1, [&](size_t part, size_t parts) {
        for (size_t job = part; job < 3; job += parts) {
            if (job == 0) FAfter.BuildChildIndex();
            else if (job == 1 && identity) FBefore.BuildIdentityIndex();
            else if (job == 2 && identity) FAfter.BuildIdentityIndex();
        }
    });
    if (identity) MatchByIdentity();
    MatchByPath();
}

// For an identity that may belong to a new item now, a move is believed when a file kept its
// size and time, or a folder its name or its folder.
bool TDiffMatch::BelievableMove(uint32_t i, uint32_t j, bool sameName) const {
    if (!FOptions.IdentitiesReused) return true;
    const TMFT_RECORD& b = FBefore.Record(i);
    const TMFT_RECORD& a = FAfter.Record(j);
    if (b.IsFolder()) return sameName || FPairOfBefore[FBefore.Parent(i)] == FAfter.Parent(j);
    return b.FileSize == a.FileSize && b.ModifiedDate == a.ModifiedDate;
}

// The lookups and name checks run in parallel; the pairs are made in tree order, so that a
// folder's own pair is known when its entries are judged.
void TDiffMatch::MatchByIdentity() {
    std::vector<uint32_t> found(FBefore.Size(), kNone);
    std::vector<uint8_t> sameName(FBefore.Size(), 0);
    RunInParts(8, [&](size_t part, size_t parts) {
        const size_t n = FBefore.Size();
        for (size_t i = std::max<size_t>(1, n * part / parts); i < n * (part + 1) / parts; ++i) {
            const auto place = static_cast<uint32_t>(i);
            const TEntryIdentity& id = FBefore.Identity(place);
            if (id.Id == 0 || FBefore.SharesIdentity(place)) continue;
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

// In waves of one depth each, so that every parent's pair is settled: the lookups of a wave run
// in parallel, its pairs are made in tree order, and an entry whose find another took first
// looks again. The result is that of one pass in tree order.
void TDiffMatch::MatchByPath() {
    std::vector<uint32_t> depths;
    const std::vector<uint32_t> order = ByDepth(depths);
    std::vector<uint32_t> found(order.size(), kNone);
    for (size_t begin = 0; begin < order.size();) {
        size_t end = begin;
        while (end < order.size() && depths[order[end]] == depths[order[begin]]) ++end;
        const auto findAll = [&](size_t part, size_t parts) {
            const size_t n = end - begin;
            for (size_t k = begin + n * part / parts; k < begin + n * (part + 1) / parts; ++k) found[k] = FindByPath(order[k]);
        };
        if (end - begin >= kParallelWave) RunInParts(8, findAll);
        else findAll(0, 1);
        for (size_t k = begin; k < end; ++k) {
            uint32_t j = found[k];
            if (j != kNone && FPairOfAfter[j] != kNone) j = FindByPath(order[k]);
            if (j == kNone) continue;
            Pair(order[k], j);
            FSameName[j] = 1;
        }
        begin = end;
    }
}

uint32_t TDiffMatch::FindByPath(uint32_t i) const {
    if (FPairOfBefore[i] != kNone) return kNone;
    const uint32_t parent = FPairOfBefore[FBefore.Parent(i)];
    if (parent == kNone) return kNone;
    return FAfter.FindChild(parent, FBefore, i, [&](uint32_t c) { return FPairOfAfter[c] == kNone && SameKind(i, c); });
}

// The before side's entries still alone, by depth, each depth in tree order.
std::vector<uint32_t> TDiffMatch::ByDepth(std::vector<uint32_t>& depths) const {
    const size_t n = FBefore.Size();
    depths.assign(n, 0);
    uint32_t deepest = 0;
    for (uint32_t i = 1; i < n; ++i) deepest = std::max(deepest, depths[i] = depths[FBefore.Parent(i)] + 1);
    std::vector<uint32_t> starts(deepest + 2, 0);  // starts[d]: entries above depth d
    for (uint32_t i = 1; i < n; ++i) starts[depths[i] + 1] += FPairOfBefore[i] == kNone;
    for (size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    std::vector<uint32_t> order(starts.back());
    for (uint32_t i = 1; i < n; ++i)
        if (FPairOfBefore[i] == kNone) order[starts[depths[i]]++] = i;
    return order;
}

}  // namespace dorvale::diff
