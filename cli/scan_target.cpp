#include "scan_target.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "exclude_rules.h"
#include "names.h"
#include "progress_line.h"
#include "scan_sequence.h"

namespace dorvale::cli {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// --mft reads the MFT or fails; --walk walks a folder; otherwise a folder is walked unless it
// is the mount point of an NTFS volume whose device can be read, and anything else is opened as
// a volume, an image, a dump, an export or a snapshot.
std::unique_ptr<TNTFS_FILES> CreateScanner(const std::string& target, const TCliArgs& args, std::string& error) {
    TScanSourceOptions options;
    options.Choice = args.Mode;
    options.UseRecordQuery = args.RecordQuery;
    options.WalkThreads = args.Threads;
    std::vector<std::u16string> patterns;
    for (const std::string& pattern : args.Exclude) patterns.push_back(BytesToUtf16(pattern));
    options.Exclude = TExcludeRules(patterns).Test();
    std::string fallback;
    options.FallbackNote = &fallback;
    auto source = OpenScanSource(target, options, error);
    if (!fallback.empty()) std::fprintf(stderr, "dorvale-cli: walking the folders instead: %s\n", fallback.c_str());
    return source ? TNTFS_FILES::FromSource(std::move(source)) : nullptr;
}

void ShowProgress(TNTFS_FILES& scanner, TProgressLine& progress) {
    auto lastShown = std::chrono::steady_clock::time_point{};
    scanner.OnProgress = [&progress, lastShown](int32_t percent, int64_t files, int64_t folders) mutable {
        // A walk reports after every folder; a terminal needs far fewer lines.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastShown < std::chrono::milliseconds(50)) return;
        lastShown = now;
        progress.Show(std::to_string(percent) + "%  folders: " + GroupThousands(static_cast<uint64_t>(folders)) +
                      "  files: " + GroupThousands(static_cast<uint64_t>(files)));
    };
}

}  // namespace

// Kept reachable here, so leak checkers do not count them: plain pointers, which no destructor
// at exit clears. A command scans at most two targets.
TNTFS_FILES* gScannersKeptUntilExit[2] = {};

TNTFS_FILES* ScanTarget(const std::string& target, const TCliArgs& args, TPhaseTimes& times, std::string& error) {
    std::unique_ptr<TNTFS_FILES> created = CreateScanner(target, args, error);
    if (!created) return nullptr;
    TNTFS_FILES*& kept = gScannersKeptUntilExit[gScannersKeptUntilExit[0] ? 1 : 0];
    kept = created.release();
    TNTFS_FILES* const scanner = kept;
    TProgressLine progress(!args.NoProgress);
    if (progress.Active()) ShowProgress(*scanner, progress);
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
    scanner->OnProgress = nullptr;
    if (outcome == TScanOutcome::ReadFailed) error = scanner->ErrorMEssage;
    if (outcome == TScanOutcome::Stopped) error = "MFT root not found!";
    return outcome == TScanOutcome::Complete ? scanner : nullptr;
}

int ReportWarnings(const TNTFS_FILES& scanner) {
    for (const std::string& w : scanner.Warnings) std::fprintf(stderr, "dorvale-cli: warning: %s\n", w.c_str());
    return scanner.Warnings.empty() ? 0 : kPartialTable;
}

}  // namespace dorvale::cli
