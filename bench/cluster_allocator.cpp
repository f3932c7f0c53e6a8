/*
 * Splits a file's clusters into random runs and places them at rising positions, moving FNext past
 * each gap and run while FUsed counts just the placed clusters.
 */
#include "cluster_allocator.h"

#include <algorithm>

namespace dorvale::bench {

std::vector<TRun> TClusterAllocator::Place(uint64_t clusters, uint32_t fragments, bool sparseMiddle) {
    // Zero clusters still give one run, of length zero.
    fragments = static_cast<uint32_t>(std::clamp<uint64_t>(fragments, 1, std::max<uint64_t>(clusters, 1)));
    std::vector<TRun> runs(fragments);
    uint64_t left = clusters;
    for (uint32_t i = 0; i < fragments; ++i) {
        const uint32_t after = fragments - 1 - i;
        // One cluster is held back for each later run: with 10 clusters in 3 fragments the first
        // takes 1 to 8.
        runs[i].Length = after == 0 ? left : FRnd.Between(1, left - after);
        left -= runs[i].Length;
    }
    if (sparseMiddle && fragments == 3) runs[1].Sparse = true;
    const bool reversed = fragments > 1 && FRnd.Chance(0.25);
    for (uint32_t k = 0; k < fragments; ++k) {
        // Reversed, the file's last run gets the lowest position.
        TRun& run = runs[reversed ? fragments - 1 - k : k];
        if (run.Sparse) continue;
        if (FRnd.Chance(0.3)) FNext += FRnd.Between(1, 256);
        run.Lcn = FNext;
        FNext += run.Length;
        FUsed += run.Length;
    }
    return runs;
}

}  // namespace dorvale::bench
