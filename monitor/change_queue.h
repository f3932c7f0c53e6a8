// TChangeQueue: the bounded hand-over from monitor workers to the UI thread. A worker never
// waits on the UI: it appends whole batches under a short lock and drops what does not fit.
// Threading: any number of pushing workers, one taking thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "folder_mon_types.h"

namespace dorvale {

struct TChangeBatch {
    uint64_t Generation = 0;  // the activation that read it
    std::vector<TFolderItemInfo> Items;
    std::vector<TMonitorNote> Notes;
};

class TChangeQueue {
public:
    explicit TChangeQueue(size_t capacity) : FCapacity(capacity) {}

    // Items beyond the capacity are dropped and the batch carries an Overflow note instead.
    // True when the queue was empty, so the taker has to be woken.
    bool Push(TChangeBatch batch);
    std::vector<TChangeBatch> TakeAll();

private:
    const size_t FCapacity;  // items
    std::mutex FLock;
    std::deque<TChangeBatch> FBatches;
    size_t FItems = 0;
};

}  // namespace dorvale
