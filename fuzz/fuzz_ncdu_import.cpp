// libFuzzer target: the input is an ncdu JSON export, imported, totalled, sorted and listed
// as the command-line tool does.
#include <cstdint>
#include <memory>
#include <vector>

#include "memory_source.h"
#include "ncdu_import.h"
#include "ntfs_files.h"
#include "table_checks.h"

using namespace dorvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto s = TNTFS_FILES::CreateNcdu(std::make_unique<test::TMemorySource>(std::vector<uint8_t>(data, data + size)),
                                     "fuzz.json");
    fuzz::ScanAndCheck(*s, TNcduImport::kMaxDepth);
    s->CalculateDirSizes(true);
    return 0;
}
