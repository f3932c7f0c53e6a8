/*
 * Worker threads take jobs in order from one queue guarded by FLock and run each with the lock
 * released. FRunning counts jobs taken but not finished, so the pool is idle only when the queue
 * is empty and that count is zero. The first exception stays in FFailure until WaitAll hands it
 * over.
 */
#include "job_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace dorvale {

TJobPool::TJobPool(size_t threads) {
    for (size_t i = 0; i < threads; ++i) {
        try {
            FThreads.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            // A thread that cannot be started ends the growth. The pool goes on with those it has,
            // even none.
            break;
        }
    }
}

TJobPool::~TJobPool() {
    {
        std::lock_guard<std::mutex> hold(FLock);
        FStop = true;
    }
    FWork.notify_all();
    for (std::thread& t : FThreads) t.join();
}

void TJobPool::Submit(std::function<void()> job) {
    if (FThreads.empty()) {
        try {
            job();
        } catch (...) {
            if (!FFailure) FFailure = std::current_exception();
        }
        return;
    }
    {
        std::lock_guard<std::mutex> hold(FLock);
        FJobs.push_back(std::move(job));
    }
    FWork.notify_one();
}

std::exception_ptr TJobPool::WaitAll() {
    std::unique_lock<std::mutex> hold(FLock);
    FIdle.wait(hold, [this] { return FJobs.empty() && FRunning == 0; });
    // Emptying the slot lets the next round of jobs start without an old failure.
    return std::exchange(FFailure, nullptr);
}

void TJobPool::Run() {
    std::unique_lock<std::mutex> hold(FLock);
    for (;;) {
        FWork.wait(hold, [this] { return !FJobs.empty() || FStop; });
        // Jobs still queued are run first: the caller's buffers outlive the pool.
        if (FJobs.empty()) return;
        std::function<void()> job = std::move(FJobs.front());
        FJobs.pop_front();
        // Counted before the lock goes, or WaitAll could find the queue empty and return while
        // this job runs.
        ++FRunning;
        hold.unlock();
        try {
            job();
        } catch (...) {
            hold.lock();
            if (!FFailure) FFailure = std::current_exception();
            hold.unlock();
        }
        hold.lock();
        --FRunning;
        if (FJobs.empty() && FRunning == 0) FIdle.notify_all();
    }
}

size_t ParserThreadCount() {
    const size_t cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 2 ? cores - 2 : 1, 1, 6);
}

}  // namespace dorvale
