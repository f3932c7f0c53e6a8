#include "scan_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

#include "byte_source.h"
#include "mountinfo.h"
#include "names.h"
#include "progress_line.h"
#include "scan_sequence.h"

namespace dorvale::cli {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
std::unique_ptr<TNTFS_FILES> CreateWalk(const std::string& target, const TCliArgs& args, std::string& error) {
    const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot walk " + target + ": " + SystemMessage(errno);
        return nullptr;
    }
    ::close(fd);
    TWalkOptions options;
    options.Threads = args.Threads;
    return TNTFS_FILES::CreateSlow(target, options);
}

// --mft reads the MFT or fails; --walk walks a folder; otherwise a folder is walked unless it
// is the mount point of an NTFS volume whose device can be read, and anything else is opened as
// a volume, an image or a dump.
std::unique_ptr<TNTFS_FILES> CreateScanner(const std::string& target, const TCliArgs& args, std::string& error) {
    TCreateOptions options;
    options.UseRecordQuery = args.RecordQuery;
    std::string folderError;
    const bool folder = IsFolder(target, folderError);
    if (args.Mode == TScanMode::Walk) {
        if (!folder) error = "Cannot walk " + target + ": " + folderError;
        return folder ? CreateWalk(target, args, error) : nullptr;
    }
    if (args.Mode == TScanMode::Mft || !folder) return TNTFS_FILES::Create(target, error, options);
    if (const auto mount = FindNtfsMount(target)) {
        std::string mftError;
        if (auto scanner = TNTFS_FILES::Create(mount->MountPoint, mftError, options)) return scanner;
        std::fprintf(stderr, "dorvale-cli: walking the folders instead: %s\n", mftError.c_str());
    }
    return CreateWalk(target, args, error);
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
