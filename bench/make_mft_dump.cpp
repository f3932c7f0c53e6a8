// make-mft-dump OUTPUT [--records=N] [--seed=S]: writes a generated MFT dump of N records
// shaped like a well-used NTFS volume, and prints what it holds to stderr.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "dump_tally.h"
#include "dump_writer.h"
#include "volume_plan.h"

namespace {

constexpr uint64_t kMinRecords = 64;
constexpr uint64_t kMaxRecords = 0xFFFFFFFF;  // record numbers of the plan are 32 bits

const char kUsage[] = "usage: make-mft-dump OUTPUT [--records=N] [--seed=S]\n";

// The whole text must be one unsigned decimal number that fits 64 bits: an empty text, a sign or
// an overflow fails, and 12k fails because parsing stops before the k. After a failure value may
// still have changed, so callers must not use it.
bool ParseNumber(const std::string& text, uint64_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end;
}

bool ParseArgs(int argc, char** argv, dorvale::bench::TDumpOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--records=", 0) == 0) {
            // Ten is the length of the option's prefix; the range is tested only once the number
            // has parsed.
            if (!ParseNumber(a.substr(10), options.Records) || options.Records < kMinRecords ||
                options.Records > kMaxRecords)
                return error = "--records needs a number from 64 to 4294967295", false;
        } else if (a.rfind("--seed=", 0) == 0) {
            if (!ParseNumber(a.substr(7), options.Seed)) return error = "--seed needs a number", false;
        } else if (a.rfind("--", 0) == 0) {
            // Tested after the known options, so it catches misspelt ones. An argument with a
            // single dash is taken as OUTPUT.
            return error = "unknown option: " + a, false;
        } else if (options.Output.empty()) {
            options.Output = a;
        } else {
            return error = "only one OUTPUT may be given", false;
        }
    }
    if (options.Output.empty()) return error = "no OUTPUT given", false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    dorvale::bench::TDumpOptions options;
    std::string error;
    // Bad arguments exit with 2 and the usage line, a failed dump with 1 and the message alone.
    if (!ParseArgs(argc, argv, options, error)) {
        std::fprintf(stderr, "make-mft-dump: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    dorvale::bench::TTally tally;
    if (!dorvale::bench::WriteDump(options, tally, error)) {
        std::fprintf(stderr, "make-mft-dump: %s\n", error.c_str());
        return 1;
    }
    dorvale::bench::PrintTally(tally, options.Records, std::cerr);
    return 0;
}
