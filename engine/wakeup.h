// TWakeup: threads sleep until a condition on atomics they share holds; whoever changes those
// atomics calls Notify. Notify costs one load while nobody sleeps, so it may follow every change.
// The atomics must be written and read sequentially consistent: then a sleeper either sees a
// change before it sleeps or the changer sees the sleeper and wakes it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace dorvale {

class TWakeup {
public:
    // `ready` reads only atomics, sequentially consistent; it is checked again after every Notify.
    template <class TReady>
    void WaitUntil(TReady ready) {
        if (ready()) return;
        FSleepers.fetch_add(1, std::memory_order_seq_cst);
        {
            std::unique_lock<std::mutex> hold(FLock);
            FChanged.wait(hold, ready);
        }
        FSleepers.fetch_sub(1, std::memory_order_relaxed);
    }

    // Call after the change: a sleeper either sees it before sleeping or is woken.
    void Notify() {
        if (FSleepers.load(std::memory_order_seq_cst) == 0) return;
        { std::lock_guard<std::mutex> hold(FLock); }
        FChanged.notify_all();
    }

private:
    std::atomic<int> FSleepers{0};
    std::mutex FLock;
    std::condition_variable FChanged;
};

}  // namespace dorvale
