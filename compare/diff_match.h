// The pairing of two sides' entries: the roots, then by identity where the options allow,
// then by name under the paired parent. Internal to TScanDiff.
#pragma once
#include <cstdint>
#include <vector>

#include "diff_side.h"
#include "scan_diff.h"

namespace dorvale::diff {

class TDiffMatch {
public:
    TDiffMatch(TDiffSide& before, TDiffSide& after, const TDiffOptions& options);
    // Builds the sides' lookups (on helper threads) and pairs their entries.
    void Run();

    uint32_t PairOfBefore(uint32_t i) const { return FPairOfBefore[i]; }
    uint32_t PairOfAfter(uint32_t j) const { return FPairOfAfter[j]; }
    // Another name, or another folder than the old folder's counterpart; once Run is done.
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
    bool BelievableMove(uint32_t i, uint32_t j, bool sameName) const;
    void MatchByIdentity();
    void MatchByPath();
    uint32_t FindByPath(uint32_t i) const;
    std::vector<uint32_t> ByDepth(std::vector<uint32_t>& depths) const;

    TDiffSide& FBefore;
    TDiffSide& FAfter;
    const TDiffOptions& FOptions;
    std::vector<uint32_t> FPairOfBefore;
    std::vector<uint32_t> FPairOfAfter;
    std::vector<uint8_t> FSameName;  // by after place: the pair's names are the same
};

}  // namespace dorvale::diff
