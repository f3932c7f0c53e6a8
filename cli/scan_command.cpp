#include "scan_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "byte_source.h"
#include "file_search.h"
#include "mountinfo.h"
#include "names.h"
#include "process_limits.h"
#include "progress_line.h"
#include "reports.h"
#include "scan_sequence.h"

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

bool IsFolder(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = SystemMessage(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = SystemMessage(ENOTDIR);
        return false;
    }
    return true;
}

// A walk whose root cannot be opened would only give an empty table.
std::unique_ptr<TNTFS_FILES> CreateWalk(const TCliArgs& args, std::string& error) {
    const int fd = ::open(args.Target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot walk " + args.Target + ": " + SystemMessage(errno);
        return nullptr;
    }
    ::close(fd);
    TWalkOptions options;
    options.Threads = args.Threads;
    return TNTFS_FILES::CreateSlow(args.Target, options);
}

// --mft reads the MFT or fails; --walk walks a folder; otherwise a folder is walked unless it
// is the mount point of an NTFS volume whose device can be read, and anything else is opened as
// a volume, an image or a dump.
std::unique_ptr<TNTFS_FILES> CreateScanner(const TCliArgs& args, std::string& error) {
    TCreateOptions options;
    options.UseRecordQuery = args.RecordQuery;
    std::string folderError;
    const bool folder = IsFolder(args.Target, folderError);
    if (args.Mode == TScanMode::Walk) {
        if (!folder) error = "Cannot walk " + args.Target + ": " + folderError;
        return folder ? CreateWalk(args, error) : nullptr;
    }
    if (args.Mode == TScanMode::Mft || !folder) return TNTFS_FILES::Create(args.Target, error, options);
    if (const auto mount = FindNtfsMount(args.Target)) {
        std::string mftError;
        if (auto scanner = TNTFS_FILES::Create(mount->MountPoint, mftError, options)) return scanner;
        std::fprintf(stderr, "dorvale-cli: walking the folders instead: %s\n", mftError.c_str());
    }
    return CreateWalk(args, error);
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
