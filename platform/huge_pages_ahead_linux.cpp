#include "huge_pages_ahead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "huge_pages.h"

namespace dorvale {

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Takes the block's page faults now; kernels without MADV_POPULATE_WRITE get one write per page.
// One huge page per call: the address-space lock is held for one page at a time, so the thread
// that fills the previous block is not kept waiting on it for the whole block.
void* PreparedBlock(size_t bytes) {
    auto* block = static_cast<volatile unsigned char*>(AllocateLargeBlock(bytes));
    if (!block) return nullptr;
    auto* start = const_cast<unsigned char*>(block);
    for (size_t from = 0; from < bytes; from += kHugePageSize) {
        const size_t step = std::min(kHugePageSize, bytes - from);
        if (::madvise(start + from, step, MADV_POPULATE_WRITE) != 0) {
            const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
            for (size_t off = from; off < from + step; off += page) block[off] = 0;
        }
    }
    return start;
}

}  // namespace

TLargeBlockSupply::~TLargeBlockSupply() {
    {
        std::lock_guard<std::mutex> hold(FLock);
        FStop = true;
    }
    FWake.notify_one();
    if (FHelper.joinable()) FHelper.join();
    FreeLargeBlock(FReady, FBytes);
}

void* TLargeBlockSupply::Take() {
    std::unique_lock<std::mutex> hold(FLock);
    if (!FHelper.joinable() && !FNoHelper) StartHelper();
    if (FNoHelper) {
        hold.unlock();
        return AllocateLargeBlock(FBytes);
    }
    // While the helper is still preparing, this thread makes its own block instead of waiting:
    // the two fault pages in at once, and the helper's block serves the next call.
    void* block = FReady;
    FReady = nullptr;
    const bool wake = !FWanted;
    FWanted = true;
    hold.unlock();
    if (wake) FWake.notify_one();
    return block ? block : AllocateLargeBlock(FBytes);
}

void TLargeBlockSupply::DropReady() {
    std::unique_lock<std::mutex> hold(FLock);
    FDone.wait(hold, [this] { return !FWanted; });
    FreeLargeBlock(FReady, FBytes);
    FReady = nullptr;
}

void TLargeBlockSupply::StartHelper() {
    try {
        FHelper = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        FNoHelper = true;
    }
}

void TLargeBlockSupply::Run() {
    std::unique_lock<std::mutex> hold(FLock);
    for (;;) {
        FWake.wait(hold, [this] { return FWanted || FStop; });
        if (FStop) return;
        hold.unlock();
        void* block = PreparedBlock(FBytes);
        hold.lock();
        FReady = block;
        FWanted = false;
        FDone.notify_all();
    }
}

}  // namespace dorvale
