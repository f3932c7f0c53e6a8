// Hands out clusters for the generated files, front to back with small gaps, sometimes
// placing a file's later pieces before its earlier ones so run lists carry negative offsets.
// One thread.
#pragma once
#include <cstdint>
#include <vector>

#include "bench_random.h"
#include "record_writer.h"

namespace dorvale::bench {

// The generator writes its records with the NTFS writer kit.
using namespace kit;

class TClusterAllocator {
public:
    TClusterAllocator(uint64_t firstLcn, uint64_t seed) : FRnd(seed), FNext(firstLcn) {}

    // Runs covering `clusters` in `fragments` pieces; with `sparseMiddle` the middle piece is a hole.
    std::vector<TRun> Place(uint64_t clusters, uint32_t fragments, bool sparseMiddle);

    uint64_t End() const { return FNext; }   // one past the highest cluster handed out
    uint64_t Used() const { return FUsed; }  // clusters handed out

private:
    TRandom FRnd;
    uint64_t FNext;
    uint64_t FUsed = 0;
};

}  // namespace dorvale::bench
