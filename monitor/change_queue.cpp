/*
 * Keeps batches in arrival order under one mutex and counts their items against a fixed capacity,
 * which is freed only by taking everything.
 */
#include "change_queue.h"

#include <algorithm>

namespace dorvale {

bool TChangeQueue::Push(TChangeBatch batch) {
    const std::lock_guard<std::mutex> hold(FLock);
    const size_t room = FCapacity - std::min(FCapacity, FItems);
    // With capacity 10 and 8 items waiting, a batch of 5 keeps its first 2.
    if (batch.Items.size() > room) {
        batch.Items.resize(room);
        batch.Notes.push_back(TMonitorNote::Overflow);
    }
    if (batch.Items.empty() && batch.Notes.empty()) return false;
    const bool wasEmpty = FBatches.empty();
    FItems += batch.Items.size();
    FBatches.push_back(std::move(batch));
    return wasEmpty;
}

std::vector<TChangeBatch> TChangeQueue::TakeAll() {
    const std::lock_guard<std::mutex> hold(FLock);
    std::vector<TChangeBatch> out(std::make_move_iterator(FBatches.begin()), std::make_move_iterator(FBatches.end()));
    FBatches.clear();
    FItems = 0;
    return out;
}

}  // namespace dorvale
