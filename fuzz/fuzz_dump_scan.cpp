// libFuzzer target: the input is an MFT dump file (records, optionally the "VOLDATA" trailer),
// scanned, totalled, sorted and listed as the command-line tool does.
#include <cstdint>
#include <memory>
#include <vector>

#include "memory_source.h"
#include "ntfs_files.h"
#include "table_checks.h"

using namespace dorvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto s = TNTFS_FILES::CreateDump(std::make_unique<test::TMemorySource>(std::vector<uint8_t>(data, data + size)),
                                     "fuzz.MFT", error);
    if (!s) return 0;
    fuzz::ScanAndCheck(*s);
    s->CalculateDirSizes(true);
    return 0;
}
