// Encoding NTFS run lists, written independently of the engine's run-list decoder so
// that the tests built with it check that decoder.
#pragma once
#include <cstdint>
#include <vector>

namespace dorvale::kit {

// One run as stored: the first run's offset is absolute, later ones relative. Sparse: no offset.
struct TRunSpec {
    uint64_t Length = 0;
    int64_t Offset = 0;
    bool Sparse = false;
};

// One run by its absolute first cluster.
struct TRun {
    uint64_t Length = 0;  // clusters
    uint64_t Lcn = 0;     // ignored when sparse
    bool Sparse = false;
};

// The stored form of `runs`: each offset relative to the last run with clusters.
std::vector<TRunSpec> StoredRuns(const std::vector<TRun>& runs);

// The run list bytes, terminated by 0x00: lengths in the fewest unsigned bytes, offsets in
// the fewest signed bytes.
std::vector<uint8_t> EncodeRunList(const std::vector<TRunSpec>& runs);
std::vector<uint8_t> EncodeRunList(const std::vector<TRun>& runs);

uint64_t AllocatedClusters(const std::vector<TRun>& runs);
uint64_t TotalClusters(const std::vector<TRun>& runs);
uint64_t TotalClusters(const std::vector<TRunSpec>& runs);

}  // namespace dorvale::kit
