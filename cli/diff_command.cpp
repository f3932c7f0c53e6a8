// diff: scans OLD, then NEW, and compares the two tables.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "diff_options.h"
#include "diff_reports.h"
#include "names.h"
#include "process_limits.h"
#include "scan_command.h"
#include "scan_target.h"

namespace dorvale::cli {

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "dorvale-cli: %s\n", message.c_str());
    return 1;
}

// Adds up the three phases of one scan; RunDiff sums this over both scans.
double Seconds(const TPhaseTimes& t) { return t.Read + t.Totals + t.Sort; }

// Says so when the two scans are of different sources, which are then compared by path.
TDiffOptions OptionsFor(const TNTFS_FILES& before, const TNTFS_FILES& after) {
    if (!SameSource(before, after))
        std::fputs("dorvale-cli: note: OLD and NEW are different volumes or folders, or read differently; "
                   "compared by path\n",
                   stderr);
    return DiffOptionsFor(before, after);
}

void WriteDiffReport(const TDiffReport& report, const TCliArgs& args) {
    switch (args.Format) {
        case TFormat::Summary: WriteDiffSummary(report, args.Top, std::cout); break;
        case TFormat::Csv: WriteDiffCsv(report, std::cout); break;
        case TFormat::Ncdu: WriteDiffNcdu(report, std::cout); break;
    }
}

}  // namespace

// Nothing is written to standard output until both scans have succeeded, so a failed scan leaves
// no partial report. Both tables must outlive the report, which looks up paths in them.
int RunDiff(const TCliArgs& args) {
    ShareThreadHeaps();
    std::string error;
    TPhaseTimes oldTimes;
    TPhaseTimes newTimes;
    TNTFS_FILES* const before = ScanTarget(args.Target, args, oldTimes, error);
    if (!before) return Fail(args.Target + ": " + error);
    TNTFS_FILES* const after = ScanTarget(args.NewTarget, args, newTimes, error);
    if (!after) return Fail(args.NewTarget + ": " + error);
    // The compare time starts after both scans and includes choosing the options.
    const auto t0 = std::chrono::steady_clock::now();
    const TScanDiff diff(before->Table(), after->Table(), OptionsFor(*before, *after));
    const double compare = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Has to come before the first output to std::cout; changing it later has no dependable
    // effect.
    std::ios::sync_with_stdio(false);
    WriteDiffReport({*before, *after, diff, Seconds(oldTimes) + Seconds(newTimes), compare}, args);
    // The flush pushes out buffered text so that a late write error, such as a full disk, shows in
    // the stream state tested next.
    std::cout.flush();
    if (!std::cout) return Fail("could not write the output");
    // Both calls are made before a status is chosen, so a nonzero status for OLD does not skip
    // NEW; OLD's then takes precedence.
    const int oldStatus = ReportWarnings(*before);
    const int newStatus = ReportWarnings(*after);
    return oldStatus != 0 ? oldStatus : newStatus;
}

}  // namespace dorvale::cli
