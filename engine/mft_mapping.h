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

// Parses the boot sector's geometry. False when it is not an NTFS boot sector we can use.
bool ParseBootSector(const uint8_t* sector, size_t size, TNTFS_VOLUME_DATA_BUFFER& geometry);

}  // namespace dorvale
