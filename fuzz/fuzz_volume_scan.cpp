// libFuzzer target: the input is a mode byte (bit 0: fetch every record through the record
// query) and an NTFS volume image, which is opened (boot sector, $MFT, $UpCase), dumped (the
// dump is scanned too), scanned, totalled, sorted and listed.
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "memory_source.h"
#include "ntfs_files.h"
#include "table_checks.h"
#include "upcase.h"

using namespace dorvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ResetUpcaseTable();
    TCreateOptions options;
    options.UseRecordQuery = data[0] & 1;
    const std::vector<uint8_t> image(data + 1, data + size);
    std::string error;
    auto dumper = TNTFS_FILES::CreateVolume(std::make_unique<test::TMemorySource>(image), "fuzz.img", u"C:", u'\\',
                                            error, options);
    if (!dumper) return 0;
    std::ostringstream dump;
    const bool dumped = dumper->SaveFileToStream(*dumper->GetMFTRecord(), dump, error);
    dumper.reset();
    if (dumped) {
        const std::string bytes = dump.str();
        auto fromDump = TNTFS_FILES::CreateDump(
            std::make_unique<test::TMemorySource>(std::vector<uint8_t>(bytes.begin(), bytes.end())), "fuzz.MFT", error);
        if (fromDump) {
            fromDump->ProcessMFTRecords(true);
            fuzz::CheckTable(*fromDump);
        }
    }

    auto s = TNTFS_FILES::CreateVolume(std::make_unique<test::TMemorySource>(image), "fuzz.img", u"/mnt/x", u'/',
                                       error, options);
    if (!s) return 0;
    fuzz::ScanAndCheck(*s);
    return 0;
}
