/*
 * Splits a job into numbered parts and runs them on helper threads and the calling thread. The
 * helpers start first, then the caller does part 0 and whatever got no thread. The destructor of
 * the helpers waits for the rest, so the call returns only when all parts are done.
 */
#include "parallel_ranges.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace dorvale {

namespace {

// Joins on every way out, so no joinable thread is ever destroyed.
class THelperThreads {
public:
    explicit THelperThreads(size_t count) { FThreads.reserve(count); }
    ~THelperThreads() {
        for (std::thread& t : FThreads) t.join();
    }
    THelperThreads(const THelperThreads&) = delete;
    THelperThreads& operator=(const THelperThreads&) = delete;

    // False when no thread could be made (process or address-space limits).
    bool Start(const std::function<void(size_t, size_t)>& body, size_t part, size_t parts) {
        try {
            FThreads.emplace_back(body, part, parts);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    std::vector<std::thread> FThreads;
};

}  // namespace

size_t RunInParts(size_t wanted, const std::function<void(size_t, size_t)>& body) {
    constexpr size_t kMaxParts = 8;
    const size_t hardware = std::max<size_t>(1, std::thread::hardware_concurrency());
    const size_t parts = std::max<size_t>(1, std::min({wanted, hardware, kMaxParts}));
    THelperThreads helpers(parts - 1);
    size_t started = 1;
    while (started < parts && helpers.Start(body, started, parts)) ++started;
    body(0, parts);
    // With 4 parts and no thread for part 2, parts 2 and 3 run here; `parts` stays 4 because part
    // 1 already divides the work by it.
    for (size_t p = started; p < parts; ++p) body(p, parts);
    return parts;
}

}  // namespace dorvale
