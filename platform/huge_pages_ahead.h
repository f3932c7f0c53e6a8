// Large blocks made ready ahead of use on a helper thread: the page faults of fresh memory
// (zeroing, and on a full page cache the compaction for huge pages) are taken there, not on
// the thread that fills the block. At most one block waits ready at a time.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace dorvale {

class TLargeBlockSupply {
public:
    explicit TLargeBlockSupply(size_t blockBytes) : FBytes(blockBytes) {}
    ~TLargeBlockSupply();
    TLargeBlockSupply(const TLargeBlockSupply&) = delete;
    TLargeBlockSupply& operator=(const TLargeBlockSupply&) = delete;

    // A zeroed block of the size given at construction (free it with FreeLargeBlock), or null
    // when no memory is left. The first call starts the helper; when its block is not ready yet
    // (or there is no helper), the block is made here.
    void* Take();
    // Frees the block waiting ready, so memory the caller will not fill is not held.
    void DropReady();

private:
    void Run();
    void StartHelper();

    const size_t FBytes;
    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    void* FReady = nullptr;
    bool FWanted = false;
    bool FStop = false;
    bool FNoHelper = false;
    std::thread FHelper;
};

}  // namespace dorvale
