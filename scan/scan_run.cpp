/*
 * Runs a scan sequence on its own thread and passes its state to the starting thread through
 * atomics. Progress reports and stage changes both end in Changed, which wakes the starting
 * thread; Take then collects the latest values. The result travels in FEnd, a plain struct, so it
 * may be read only after Finish has joined the thread.
 */
#include "scan_run.h"

#include <chrono>
#include <system_error>

namespace dorvale {

TScanRun::TScanRun(std::unique_ptr<TNTFS_FILES> scan, std::function<void()> changed)
    : FScan(std::move(scan)), FChanged(std::move(changed)) {}

TScanRun::~TScanRun() {
    Cancel();
    if (FThread.joinable()) FThread.join();
}

void TScanRun::Start(TScanSequence sequence) {
    FScan->OnProgress = [this](int32_t percent, int64_t files, int64_t folders) {
        FPercent.store(percent, std::memory_order_relaxed);
        FFiles.store(files, std::memory_order_relaxed);
        FFolders.store(folders, std::memory_order_relaxed);
        Changed();
    };
    try {
        FThread = std::thread([this, sequence = std::move(sequence)]() mutable { Run(sequence); });
    } catch (const std::system_error&) {
        Run(sequence);
    }
}

void TScanRun::Run(TScanSequence& sequence) {
    const auto start = std::chrono::steady_clock::now();
    // Added after the caller's hooks, so ReadMs includes the time the caller's Read hooks took. If
    // one of those stops the sequence, or the read fails, this hook is skipped and ReadMs stays 0.
    sequence.After(TScanPhase::Read, [this, start](TNTFS_FILES&) {
        FEnd.ReadMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        SetStage(TScanStage::Read);
        return true;
    });
    sequence.After(TScanPhase::Totals, [this](TNTFS_FILES&) {
        SetStage(TScanStage::Sorting);
        return true;
    });
    try {
        FEnd.Outcome = sequence.Run(*FScan);
    } catch (const std::exception& e) {
        // Outcome keeps its initial Complete when the run throws, so Failure has to be checked
        // first.
        FEnd.Failure = e.what();
    } catch (...) {
        FEnd.Failure = "unknown failure";
    }
    SetStage(TScanStage::Ended);
}

void TScanRun::Cancel() {
    if (FScan) FScan->CancelProcess();
}

void TScanRun::SetStage(TScanStage stage) {
    FStage.store(static_cast<int32_t>(stage), std::memory_order_release);
    Changed();
}

void TScanRun::Changed() {
    // Only the change from false to true calls FChanged: fifty reports between two Takes give one
    // wake-up.
    if (!FPosted.exchange(true, std::memory_order_acq_rel)) FChanged();
}

TScanSnapshot TScanRun::Take() {
    // Cleared before the values are read, so a change arriving during the reads posts another
    // wake-up instead of being lost.
    FPosted.store(false, std::memory_order_release);
    TScanSnapshot now;
    now.Stage = static_cast<TScanStage>(FStage.load(std::memory_order_acquire));
    now.Percent = FPercent.load(std::memory_order_relaxed);
    now.Files = FFiles.load(std::memory_order_relaxed);
    now.Folders = FFolders.load(std::memory_order_relaxed);
    return now;
}

TScanEnd TScanRun::Finish() {
    if (FThread.joinable()) FThread.join();
    // The callback captures this run, and the scanner outlives it. Call Finish once: afterwards
    // FScan is null, which Cancel allows for.
    FScan->OnProgress = nullptr;
    FEnd.Scan = std::move(FScan);
    return std::move(FEnd);
}

}  // namespace dorvale
