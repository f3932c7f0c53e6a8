// TFolderMonWorker: one activation's thread. It opens the change watch (walking the tree off
// the UI thread), then waits in poll on the watch and on its own eventfd, and appends what it
// reads to the monitor's queue as batches tagged with its generation.
//
// Call order: construct (starts the thread) -> Stop (wakes it through the eventfd; does not
// wait) -> destroy (joins). The thread never waits for the UI thread, so joining it from the
// UI thread cannot deadlock.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "change_queue.h"
#include "platform/change_watch.h"

namespace dorvale {

class TFolderMonWorker {
public:
    // `onPending` runs on the worker's thread whenever the queue stops being empty.
    TFolderMonWorker(std::string folder, TWatchOptions options, uint64_t generation,
                     std::shared_ptr<TChangeQueue> queue, std::function<void()> onPending);
    ~TFolderMonWorker();
    TFolderMonWorker(const TFolderMonWorker&) = delete;
    TFolderMonWorker& operator=(const TFolderMonWorker&) = delete;

    void Stop();
    bool Finished() const { return FFinished.load(); }
    // The watch is open: changes from now on are seen.
    bool Watching() const { return FWatching.load(); }

private:
    void Execute();
    void Watch(TChangeWatch& watch);
    void Hand(TChangeBatch batch);
    void SayCannotWatch() noexcept;

    std::string FFolder;
    TWatchOptions FOptions;
    uint64_t FGeneration;
    std::shared_ptr<TChangeQueue> FQueue;
    std::function<void()> FOnPending;
    int FWake = -1;
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FWatching{false};
    std::thread FThread;
};

}  // namespace dorvale
