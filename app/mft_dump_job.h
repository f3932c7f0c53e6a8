// The window's MFT dump without Qt: the volume is opened and the dump's temporary file made
// beside the output on the UI thread (opening a volume replaces the process-wide upper-case
// table), the copy runs on one worker thread, and the UI thread publishes the file whole or
// leaves nothing behind. The worker and the UI thread share only TDumpProgress.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "temporary_output.h"

namespace dorvale {

class TNTFS_FILES;

struct TDumpProgress {
    std::atomic<int32_t> Percent{0};
    std::atomic<int64_t> Done{0};
    std::atomic<int64_t> Total{0};
    std::atomic<bool> Cancel{false};  // set by the UI thread: the copy stops at its next write
};

// Why `output` must not be written, or empty. Run as root, a link or anything but a plain
// file is refused: the dump would replace a device node or whatever a planted link names.
std::string OutputRefusal(const std::string& output, bool root);

class TMftDumpJob {
public:
    TMftDumpJob();
    ~TMftDumpJob();
    TMftDumpJob(const TMftDumpJob&) = delete;
    TMftDumpJob& operator=(const TMftDumpJob&) = delete;

    // UI thread: opens the NTFS volume at `mountPoint` and the temporary file beside `output`.
    bool Prepare(const std::string& mountPoint, const std::string& output, std::string& error);
    // The worker: copies the MFT into the temporary file.
    bool Copy(TDumpProgress& progress, std::string& error);
    // UI thread, after a successful copy: hands the file to the pkexec user when run as root,
    // flushes it and gives it the output's name (replacing an existing file only with `replace`).
    bool Publish(bool replace, std::string& error);

private:
    std::unique_ptr<TNTFS_FILES> FScanner;
    TTemporaryOutput FFile;
    std::string FOutput;
};

}  // namespace dorvale
