// Writes a whole generated MFT dump: the records in large sequential writes, then the
// system records and the "VOLDATA" trailer. The file appears under its name only once it
// is complete. One thread.
#pragma once
#include <cstdint>
#include <string>

#include "dump_tally.h"

namespace dorvale::bench {

struct TDumpOptions {
    std::string Output;
    uint64_t Records = 1000000;
    uint64_t Seed = 1;
};

// What the records hold goes to `tally`. False with `error` on failure; nothing is left behind.
bool WriteDump(const TDumpOptions& options, TTally& tally, std::string& error);

}  // namespace dorvale::bench
