#include "scan_command.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "progress_line.h"
#include "reports.h"

namespace dorvale::cli {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "dorvale-cli: %s\n", message.c_str());
    return 1;
}

std::unique_ptr<TNTFS_FILES> CreateScanner(const TCliArgs& args, std::string& error) {
    if (args.Mode == TScanMode::Walk) {
        error = "Folder walks are not available yet";
        return nullptr;
    }
    TCreateOptions options;
    options.UseRecordQuery = args.RecordQuery;
    return TNTFS_FILES::Create(args.Target, error, options);
}

}  // namespace

int RunScan(const TCliArgs& args) {
    std::string error;
    auto scanner = CreateScanner(args, error);
    if (!scanner) return Fail(error);
    TProgressLine progress(!args.NoProgress);
    scanner->OnProgress = [&](int32_t percent, int64_t files, int64_t folders) {
        progress.Show(std::to_string(percent) + "%  folders: " + GroupThousands(static_cast<uint64_t>(folders)) +
                      "  files: " + GroupThousands(static_cast<uint64_t>(files)));
    };
    TPhaseTimes times;
    auto t0 = std::chrono::steady_clock::now();
    scanner->ProcessMFTRecords(true);
    times.Read = SecondsSince(t0);
    progress.Clear();
    if (scanner->WasError) return Fail(scanner->ErrorMEssage);
    if (!scanner->Root()) return Fail("MFT root not found!");
    t0 = std::chrono::steady_clock::now();
    scanner->CalculateDirSizes(false);
    times.Totals = SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    scanner->SortTreeSizeOrder();
    times.Sort = SecondsSince(t0);
    std::ios::sync_with_stdio(false);
    switch (args.Format) {
        case TFormat::Summary: WriteSummary(*scanner, times, args.Top, std::cout); break;
        case TFormat::Csv: WriteCsv(*scanner, std::cout); break;
        case TFormat::Ncdu: WriteNcdu(*scanner, std::cout); break;
    }
    std::cout.flush();
    if (!std::cout) return Fail("could not write the output");
    return 0;
}

}  // namespace dorvale::cli
