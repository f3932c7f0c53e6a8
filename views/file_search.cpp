/*
 * Finds index entries by name or path, either with several threads or in one plain walk. The
 * threaded search gives each worker its own slice and lets it mark hits in a shared byte array,
 * while WaitFor sleeps until enough is known. Stop joins the workers, and that join is what makes
 * the marks readable for Matches, which collects them in index order whatever order the threads
 * finished in.
 */
#include "file_search.h"

#include <algorithm>

namespace dorvale {

namespace {

// The index is in size order, so its records and names lie all over memory; fetching a few
// entries ahead hides most of the misses.
void FetchAhead(const TSizeOrderIndex& index, size_t i) {
    constexpr size_t kAhead = 64;
    if (i + kAhead < index.Size()) __builtin_prefetch(index.Name(i + kAhead).data());
}

}  // namespace

int32_t EffectiveMax(int32_t max) { return max < 1 ? kNoLimit : max; }

TSearchSlice SearchSlice(int32_t n, int k, int workers) {
    // 10 entries over 4 workers give 0-1, 2-3, 4-5 and 6-9, the last taking the remainder. With 3
    // entries over 8 workers the chunk is 0, so seven slices are empty and the last covers 0-2.
    const int32_t chunk = n / workers;
    const int32_t from = k * chunk;
    if (k == workers - 1) return {from, n - 1};
    return {from, std::min(from + chunk - 1, n - 1)};
}

TFileSearch::TFileSearch(const TSizeOrderIndex& index, std::u16string_view pattern, bool fullPath, int32_t max,
                         int workers)
    : FIndex(index),
      FMatcher(pattern),
      FFullPath(fullPath),
      FMax(EffectiveMax(max)),
      FMatched(index.Size(), 0),
      FWorkers(new TWorker[static_cast<size_t>(workers)]),
      FWorkerCount(workers) {
    const auto n = static_cast<int32_t>(index.Size());
    for (int k = 0; k < workers; ++k) FWorkers[k].Slice = SearchSlice(n, k, workers);
    try {
        for (int k = 0; k < workers; ++k) FWorkers[k].Thread = std::thread([this, k] { Run(FWorkers[k], k == 0); });
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread ends the program, so the threads already started are joined here.
        Stop();
        throw;
    }
}

TFileSearch::~TFileSearch() { Stop(); }

void TFileSearch::Run(TWorker& w, bool first) {
    int32_t found = 0;
    std::u16string path;
    for (int32_t i = w.Slice.From; i <= w.Slice.To; ++i) {
        // Leaves without setting Done, so Done means that the slice was read to its end.
        if (FStop.load(std::memory_order_relaxed)) return;
        FetchAhead(FIndex, static_cast<size_t>(i));
        if (FFullPath) FIndex.FullPath(static_cast<size_t>(i), path);
        const bool hit = FMatcher.Matches(FFullPath ? std::u16string_view(path) : FIndex.Name(static_cast<size_t>(i)));
        if (!hit) continue;
        // Each entry has a whole byte, so workers write different memory locations without a lock.
        // Packed bits would share bytes at slice borders.
        FMatched[static_cast<size_t>(i)] = 1;
        w.Found.store(++found, std::memory_order_relaxed);
        // Only the first slice can settle the result early, since no other hit can come before its
        // own. The equality makes this wake-up happen once.
        if (first && found == FMax) {
            const std::lock_guard<std::mutex> lock(FMutex);
            FChanged.notify_all();
        }
    }
    // Holding the mutex keeps the notification from slipping in between a waiter's check and its
    // sleep.
    const std::lock_guard<std::mutex> lock(FMutex);
    w.Done.store(true);
    FChanged.notify_all();
}

bool TFileSearch::FinishedLocked() const {
    if (FWorkers[0].Found.load() >= FMax) return true;
    for (int k = 0; k < FWorkerCount; ++k)
        if (!FWorkers[k].Done.load()) return false;
    return true;
}

bool TFileSearch::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(FMutex);
    return FChanged.wait_for(lock, timeout, [this] { return FinishedLocked(); });
}

void TFileSearch::Stop() {
    FStop = true;
    // Joined threads are no longer joinable, so the destructor may call this again after an
    // explicit Stop.
    for (int k = 0; k < FWorkerCount; ++k)
        if (FWorkers[k].Thread.joinable()) FWorkers[k].Thread.join();
}

std::vector<const TMFT_RECORD*> TFileSearch::Matches() const {
    std::vector<const TMFT_RECORD*> out;
    // The slices together may have marked more than FMax entries, so the limit is applied again
    // here.
    for (size_t i = 0; i < FMatched.size() && static_cast<int32_t>(out.size()) < FMax; ++i)
        if (FMatched[i]) out.push_back(FIndex.At(i));
    return out;
}

std::vector<const TMFT_RECORD*> ListByName(const TSizeOrderIndex& index, const TNameMatcher& matcher,
                                           int32_t max, const std::function<bool()>& every10000) {
    const int32_t limit = EffectiveMax(max);
    std::vector<const TMFT_RECORD*> out;
    for (size_t i = 0; i < index.Size(); ++i) {
        FetchAhead(index, i);
        if (matcher.Empty() || matcher.Matches(index.Name(i))) {
            out.push_back(index.At(i));
            if (static_cast<int32_t>(out.size()) == limit) break;
        }
        // Called after entries 10000, 20000 and so on, unless the limit ended the walk first. A
        // false answer still returns the matches found so far.
        if ((i + 1) % 10000 == 0 && every10000 && !every10000()) break;
    }
    return out;
}

}  // namespace dorvale
