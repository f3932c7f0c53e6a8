// The fixed geometry of every generated dump.
#pragma once
#include <cstdint>

namespace dorvale::bench {

constexpr uint32_t kRecordSize = 1024;
constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kClusterSize = 4096;

}  // namespace dorvale::bench
