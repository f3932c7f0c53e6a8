// What a generated dump holds, counted the way a scan totals the root: every named file,
// plus one file per further hard-link name; every folder but the root; the logical size of
// every name; the clusters of every non-resident data stream, counted once per file.
#pragma once
#include <cstdint>
#include <ostream>

namespace dorvale::bench {

struct TTally {
    uint64_t Files = 0;
    uint64_t Folders = 0;
    uint64_t Size = 0;
    uint64_t Allocated = 0;
    uint64_t HardLinks = 0;
    uint64_t ExtensionRecords = 0;
    uint64_t NotInUse = 0;
    uint64_t Zeroed = 0;
    uint64_t ShortNames = 0;
    uint64_t NamedStreams = 0;
    uint64_t ResidentFiles = 0;
    uint64_t SparseFiles = 0;
};

void PrintTally(const TTally& t, uint64_t records, std::ostream& out);

}  // namespace dorvale::bench
