// TScanRun: one scan sequence on a thread of its own, so that the thread that started it (the
// window's) stays free to paint and to take Cancel. The run keeps the latest progress and stage
// for the starting thread to take, and calls `changed` on the scan's thread whenever something
// new can be taken, at most once until the next Take: the callee only posts a wake-up.
//
// Call order: construct with a created scanner -> Start -> Take after each wake-up ... until a
// snapshot says Ended -> Finish (joins, hands the scanner back). Cancel from the starting
// thread at any time. Between Start and the end of the run only the run's thread touches the
// scanner; the destructor cancels and joins.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "scan_sequence.h"

namespace dorvale {

enum class TScanStage : int32_t {
    Reading,  // the source is read; Percent, Files and Folders tell how far
    Read,     // read; the folders' totals are added
    Sorting,  // the table is put into tree order
    Ended,    // Finish may be called
};

struct TScanSnapshot {
    TScanStage Stage = TScanStage::Reading;
    int32_t Percent = 0;
    int64_t Files = 0;
    int64_t Folders = 0;
};

struct TScanEnd {
    TScanOutcome Outcome = TScanOutcome::Complete;
    std::string Failure;  // what the run threw; empty when it ran through
    int64_t ReadMs = 0;   // from Start to the end of the read
    std::unique_ptr<TNTFS_FILES> Scan;
};

class TScanRun {
public:
    TScanRun(std::unique_ptr<TNTFS_FILES> scan, std::function<void()> changed);
    ~TScanRun();
    TScanRun(const TScanRun&) = delete;
    TScanRun& operator=(const TScanRun&) = delete;

    // Runs `sequence` with its hooks on the run's thread; the run's stages follow each phase's
    // hooks. Without a thread to be had it runs on the caller's thread before returning.
    void Start(TScanSequence sequence);
    void Cancel();
    TScanSnapshot Take();
    TScanEnd Finish();

private:
    void Run(TScanSequence& sequence);
    void Changed();
    void SetStage(TScanStage stage);

    std::unique_ptr<TNTFS_FILES> FScan;
    std::function<void()> FChanged;
    std::thread FThread;
    std::atomic<bool> FPosted{false};
    std::atomic<int32_t> FStage{static_cast<int32_t>(TScanStage::Reading)};
    std::atomic<int32_t> FPercent{0};
    std::atomic<int64_t> FFiles{0};
    std::atomic<int64_t> FFolders{0};
    // Written by the run's thread before it sets Ended; read after Finish joined it.
    TScanEnd FEnd;
};

}  // namespace dorvale
