// Mapping MFT units and clusters through a record's data runs. Pure functions.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "mft_record.h"

namespace dorvale {

struct TMappedUnit {
    uint64_t VolumeOffset = 0;
    uint64_t Left = 0;  // whole units (records or clusters) left in the run from here
};

// Record-sized unit n (size R) through the runs; Left = whole records left in the run.
std::optional<TMappedUnit> RecordToVolumeOffset(const std::vector<TDATA_RUN>& runs, uint64_t n,
                                                uint32_t R, uint32_t C);

// Cluster v through the runs; Left = clusters left in the run.
std::optional<TMappedUnit> ClusterToVolumeOffset(const std::vector<TDATA_RUN>& runs, uint64_t v,
                                                 uint32_t C);

// The runs of one attribute extent, whose first run starts at cluster LowestVcn of the stream.
struct TRunPiece {
    uint64_t LowestVcn = 0;
    std::vector<TDATA_RUN> Runs;
};

// One run list from VCN 0 out of extents that each start at their own VCN: in VCN order, each
// stretch once (an extent listed twice is taken once), every run absolute, gaps and sparse
// runs as unmapped runs (a negative cluster).
std::vector<TDATA_RUN> MergeRunPieces(const std::vector<TRunPiece>& pieces);

// Parses the boot sector's geometry. False when it is not an NTFS boot sector we can use.
bool ParseBootSector(const uint8_t* sector, size_t size, TNTFS_VOLUME_DATA_BUFFER& geometry);

}  // namespace dorvale
