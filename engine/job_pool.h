// A few threads that run independent jobs handed over one by one; the caller waits for all of
// them before it uses their results. Jobs must touch nothing but their own data.
// Call order: Submit ... -> WaitAll (returns the first job's exception) -> Submit ... -> destroy.
// Submit and WaitAll are called by one thread. Without threads, Submit runs the job itself
// (its exception, too, comes back from WaitAll).
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dorvale {

class TJobPool {
public:
    explicit TJobPool(size_t threads);
    ~TJobPool();
    TJobPool(const TJobPool&) = delete;
    TJobPool& operator=(const TJobPool&) = delete;

    void Submit(std::function<void()> job);
    std::exception_ptr WaitAll();

private:
    void Run();

    std::mutex FLock;
    std::condition_variable FWork;
    std::condition_variable FIdle;
    std::deque<std::function<void()>> FJobs;
    size_t FRunning = 0;
    bool FStop = false;
    std::exception_ptr FFailure;
    std::vector<std::thread> FThreads;
};

// Threads for parsing next to the reader and the writer: the cores left over, within reason.
size_t ParserThreadCount();

}  // namespace dorvale
