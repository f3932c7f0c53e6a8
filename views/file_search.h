// The file list's searches over the size-order index. TFileSearch runs the threaded search: a
// number of workers (8 in the window) over consecutive slices, the first slice holding the
// largest files, so once its worker alone has found Max matches the rest may stop. Matches go
// into the search's own vector, never into the records. ListByName is the single-threaded walk.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "name_match.h"
#include "size_order.h"

namespace dorvale {

constexpr int kSearchWorkers = 8;
constexpr int32_t kNoLimit = 2147483647;

// A Max below 1 means no limit.
int32_t EffectiveMax(int32_t max);

// Worker `k` (0-based) of `workers` over n entries: slices of n div workers, the last one
// ending at n - 1. Inclusive; To < From for an empty slice.
struct TSearchSlice {
    int32_t From;
    int32_t To;
};
TSearchSlice SearchSlice(int32_t n, int k, int workers = kSearchWorkers);

class TFileSearch {
public:
    // Starts at once. `index` and its scan must outlive the search.
    TFileSearch(const TSizeOrderIndex& index, std::u16string_view pattern, bool fullPath, int32_t max,
                int workers = kSearchWorkers);
    // Asks the workers to end and waits for them.
    ~TFileSearch();
    TFileSearch(const TFileSearch&) = delete;
    TFileSearch& operator=(const TFileSearch&) = delete;

    // Waits at most `timeout`; true once all workers are done or the first found Max.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Ends the workers (they stop after their current entry) and joins them.
    void Stop();
    // After Stop: the first Max matches in index order.
    std::vector<const TMFT_RECORD*> Matches() const;

private:
    struct TWorker {
        TSearchSlice Slice{};
        std::atomic<int32_t> Found{0};
        std::atomic<bool> Done{false};
        std::thread Thread;
    };
    void Run(TWorker& w, bool first);
    bool FinishedLocked() const;

    const TSizeOrderIndex& FIndex;
    const TNameMatcher FMatcher;
    const bool FFullPath;
    const int32_t FMax;
    std::vector<uint8_t> FMatched;  // one byte per index entry; slices never overlap
    std::unique_ptr<TWorker[]> FWorkers;
    int FWorkerCount;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::condition_variable FChanged;
};

// Entries of the index in order whose name matches (all when the matcher is empty), at most
// `max`. `every10000` runs after every 10,000 entries; returning false stops the walk.
std::vector<const TMFT_RECORD*> ListByName(const TSizeOrderIndex& index, const TNameMatcher& matcher,
                                           int32_t max, const std::function<bool()>& every10000);

}  // namespace dorvale
