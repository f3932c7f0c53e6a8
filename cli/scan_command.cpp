#include "scan_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "file_search.h"
#include "names.h"
#include "process_limits.h"
#include "progress_line.h"
#include "reports.h"
#include "scan_sequence.h"
#include "snapshot.h"

namespace dorvale::cli {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "dorvale-cli: %s\n", message.c_str());
    return 1;
}

// A table that is usable but incomplete gets its own status, so scripts can tell it apart.
constexpr int kPartialTable = 3;

int ReportWarnings(const TNTFS_FILES& scanner) {
    for (const std::string& w : scanner.Warnings) std::fprintf(stderr, "dorvale-cli: warning: %s\n", w.c_str());
    return scanner.Warnings.empty() ? 0 : kPartialTable;
}

// --mft reads the MFT or fails; --walk walks a folder; otherwise a folder is walked unless it
// is the mount point of an NTFS volume whose device can be read, and anything else is opened as
// a volume, an image, a dump, an export or a snapshot.
std::unique_ptr<TNTFS_FILES> CreateScanner(const TCliArgs& args, std::string& error) {
    TScanSourceOptions options;
    options.Choice = args.Mode;
    options.UseRecordQuery = args.RecordQuery;
    options.WalkThreads = args.Threads;
    std::string fallback;
    options.FallbackNote = &fallback;
    auto source = OpenScanSource(args.Target, options, error);
    if (!fallback.empty()) std::fprintf(stderr, "dorvale-cli: walking the folders instead: %s\n", fallback.c_str());
    return source ? TNTFS_FILES::FromSource(std::move(source)) : nullptr;
}

// The window's search: the size-order index, then the threaded search over it.
TFindResult FindFiles(const TNTFS_FILES& scan, const TCliArgs& args) {
    auto t0 = std::chrono::steady_clock::now();
    const TSizeOrderIndex index(scan);
    TFindResult found;
    found.IndexSeconds = SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    TFileSearch search(index, BytesToUtf16(args.Find), args.FindPath, args.TopGiven ? args.Top : 0);
    while (!search.WaitFor(std::chrono::milliseconds(100))) {}
    search.Stop();
    found.Files = search.Matches();
    found.Seconds = SecondsSince(t0);
    return found;
}

void WriteFound(const TNTFS_FILES& scan, const TPhaseTimes& times, const TFindResult& found, TFormat format) {
    switch (format) {
        case TFormat::Summary: WriteFindSummary(scan, times, found, std::cout); break;
        case TFormat::Csv: WriteFindCsv(scan, found, std::cout); break;
        case TFormat::Ncdu: WriteFindNcdu(scan, found, std::cout); break;
    }
}

void WriteReport(const TNTFS_FILES& scan, const TPhaseTimes& times, const TCliArgs& args) {
    switch (args.Format) {
        case TFormat::Summary: WriteSummary(scan, times, args.Top, std::cout); break;
        case TFormat::Csv: WriteCsv(scan, std::cout); break;
        case TFormat::Ncdu: WriteNcdu(scan, std::cout); break;
    }
}

bool SaveSnapshot(TNTFS_FILES& scan, const TCliArgs& args, std::string& error) {
    TSnapshotInfo info;
    info.Target = args.Target;
    info.ScanTimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    info.Traits = scan.Traits();
    return WriteSnapshot(scan.Table(), info, args.Save, error);
}

}  // namespace

// The table is left to the process's exit: giving back its memory at once is far quicker than
// destroying it record by record. Kept reachable here, so leak checkers do not count it.
TNTFS_FILES* gScannerKeptUntilExit = nullptr;

int RunScan(const TCliArgs& args) {
    ShareThreadHeaps();
    std::string error;
    std::unique_ptr<TNTFS_FILES> created = CreateScanner(args, error);
    if (!created) return Fail(error);
    gScannerKeptUntilExit = created.release();
    TNTFS_FILES* const scanner = gScannerKeptUntilExit;
    TProgressLine progress(!args.NoProgress);
    auto lastShown = std::chrono::steady_clock::time_point{};
    if (progress.Active())
        scanner->OnProgress = [&](int32_t percent, int64_t files, int64_t folders) {
            // A walk reports after every folder; a terminal needs far fewer lines.
            const auto now = std::chrono::steady_clock::now();
            if (now - lastShown < std::chrono::milliseconds(50)) return;
            lastShown = now;
            progress.Show(std::to_string(percent) + "%  folders: " + GroupThousands(static_cast<uint64_t>(folders)) +
                          "  files: " + GroupThousands(static_cast<uint64_t>(files)));
        };
    TPhaseTimes times;
    auto t0 = std::chrono::steady_clock::now();
    TScanSequence sequence;
    sequence.After(TScanPhase::Read, [&](TNTFS_FILES& scan) {
        times.Read = SecondsSince(t0);
        progress.Clear();
        t0 = std::chrono::steady_clock::now();
        return scan.Root() != nullptr;
    });
    sequence.After(TScanPhase::Totals, [&](TNTFS_FILES&) {
        times.Totals = SecondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        return true;
    });
    sequence.After(TScanPhase::Ordered, [&](TNTFS_FILES&) {
        times.Sort = SecondsSince(t0);
        return true;
    });
    const TScanOutcome outcome = sequence.Run(*scanner);
    progress.Clear();
    if (outcome == TScanOutcome::ReadFailed) return Fail(scanner->ErrorMEssage);
    if (outcome == TScanOutcome::Stopped) return Fail("MFT root not found!");
    if (!args.Save.empty() && !SaveSnapshot(*scanner, args, error)) return Fail(error);
    std::ios::sync_with_stdio(false);
    if (!args.Find.empty()) {
        WriteFound(*scanner, times, FindFiles(*scanner, args), args.Format);
    } else {
        WriteReport(*scanner, times, args);
    }
    std::cout.flush();
    if (!std::cout) return Fail("could not write the output");
    return ReportWarnings(*scanner);
}

}  // namespace dorvale::cli
