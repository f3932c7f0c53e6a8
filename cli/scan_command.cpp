/*
 * Runs the scan command from target to exit status: it scans, saves a snapshot if asked, then
 * writes either the search result or the full report to stdout in the chosen format. Errors go to
 * stderr, so they never mix with the report.
 */
#include "scan_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "file_search.h"
#include "names.h"
#include "process_limits.h"
#include "reports.h"
#include "scan_target.h"
#include "snapshot.h"

namespace dorvale::cli {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Returns the failure status so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "dorvale-cli: %s\n", message.c_str());
    return 1;
}

// The window's search: the size-order index, then the threaded search over it.
TFindResult FindFiles(const TNTFS_FILES& scan, const TCliArgs& args) {
    auto t0 = std::chrono::steady_clock::now();
    // The search works over this index, so the index is declared first and outlives it.
    const TSizeOrderIndex index(scan, args.Measure);
    TFindResult found;
    found.IndexSeconds = SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    // Without TopGiven the limit passed is 0, not whatever args.Top holds.
    TFileSearch search(index, BytesToUtf16(args.Find), args.FindPath, args.TopGiven ? args.Top : 0);
    // Waits in slices of 100 ms until the search reports that it is done; only then are its
    // matches taken.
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
        case TFormat::Summary: WriteSummary(scan, times, args.Top, args.Measure, std::cout); break;
        case TFormat::Csv: WriteCsv(scan, std::cout); break;
        case TFormat::Ncdu: WriteNcdu(scan, std::cout); break;
    }
}

bool SaveSnapshot(TNTFS_FILES& scan, const TCliArgs& args, std::string& error) {
    TSnapshotInfo info;
    info.Target = args.Target;
    // Wall-clock time, unlike the steady clock used for durations, because it must still mean
    // something in a later run. It is taken when saving, after the scan has ended.
    info.ScanTimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    info.Traits = scan.Traits();
    return WriteSnapshot(scan.Table(), info, args.Save, error);
}

}  // namespace

int RunScan(const TCliArgs& args) {
    ShareThreadHeaps();
    std::string error;
    TPhaseTimes times;
    TNTFS_FILES* const scanner = ScanTarget(args.Target, args, times, error);
    if (!scanner) return Fail(error);
    // Saving comes before the report, so a failed save ends with status 1 and nothing on stdout.
    if (!args.Save.empty() && !SaveSnapshot(*scanner, args, error)) return Fail(error);
    // Has to come before the first write to std::cout, as its effect after output is
    // implementation-defined.
    std::ios::sync_with_stdio(false);
    if (!args.Find.empty()) {
        WriteFound(*scanner, times, FindFiles(*scanner, args), args.Format);
    } else {
        WriteReport(*scanner, times, args);
    }
    // Buffered output can fail as late as the flush, for instance on a full disk, so the stream is
    // tested only after it.
    std::cout.flush();
    if (!std::cout) return Fail("could not write the output");
    return ReportWarnings(*scanner);
}

}  // namespace dorvale::cli
