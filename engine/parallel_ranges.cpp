#include "parallel_ranges.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace dorvale {

size_t RunInParts(size_t wanted, const std::function<void(size_t, size_t)>& body) {
    constexpr size_t kMaxParts = 8;
    const size_t hardware = std::max<size_t>(1, std::thread::hardware_concurrency());
    const size_t parts = std::max<size_t>(1, std::min({wanted, hardware, kMaxParts}));
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (size_t p = 1; p < parts; ++p) helpers.emplace_back(body, p, parts);
    body(0, parts);
    for (std::thread& t : helpers) t.join();
    return parts;
}

}  // namespace dorvale
