// The trailer that ends a dump: "VOLDATA" and the 96 geometry bytes, written field by field.
#pragma once
#include <cstdint>
#include <vector>

#include "mft_record.h"

namespace dorvale::kit {

std::vector<uint8_t> EncodeTrailer(const TNTFS_VOLUME_DATA_BUFFER& g);

}  // namespace dorvale::kit
