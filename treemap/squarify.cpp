#include "squarify.h"

#include <algorithm>

#include "treemap_math.h"

namespace dorvale {

namespace {

// Sums of 64-bit sizes that cannot wrap.
using TWideSum = unsigned __int128;

double AsDouble(TWideSum v) { return static_cast<double>(v); }

struct TStrip {
    bool Column;
    float Across, Along;
};

float Ratio(const TStrip& strip, float t, float len) {
    return strip.Column ? AspectRatio(t, len) : AspectRatio(len, t);
}

float Length(uint64_t size, TWideSum sum, float along) {
    return Single(static_cast<double>(size) / AsDouble(sum) * along);
}

// The worst ratio of items s..i, item by item.
float WorstByItems(const TStrip& strip, std::span<const uint64_t> sizes, size_t s, size_t i, TWideSum sum, float t) {
    float worst = 1;
    for (size_t j = s; j <= i; ++j) worst = std::max(worst, Ratio(strip, t, Length(sizes[j], sum, strip.Along)));
    return worst;
}

// The same worst ratio from the strip's smallest and largest item: a ratio falls towards the
// thickness and rises away from it, and every rounding step is monotonic, so no item between
// the two can exceed both. An item too thin to count (ratio 0) breaks that; then item by item.
float WorstOfStrip(const TStrip& strip, std::span<const uint64_t> sizes, size_t s, size_t i, TWideSum sum,
                   float t, uint64_t smallest, uint64_t largest) {
    const float lenSmallest = Length(smallest, sum, strip.Along);
    if (Ratio(strip, t, lenSmallest) == 0 && Ratio(strip, t, Length(largest, sum, strip.Along)) != 0)
        return WorstByItems(strip, sizes, s, i, sum, t);
    return std::max({1.0f, Ratio(strip, t, lenSmallest), Ratio(strip, t, Length(largest, sum, strip.Along))});
}

// How many items from s form the next strip, and their sum.
size_t ChooseStrip(const TStrip& strip, std::span<const uint64_t> sizes, size_t s, TWideSum total, TWideSum& sum) {
    float prev = 0;
    uint64_t smallest = UINT64_MAX, largest = 0;
    sum = 0;
    for (size_t i = s; i < sizes.size(); ++i) {
        sum += sizes[i];
        smallest = std::min(smallest, sizes[i]);
        largest = std::max(largest, sizes[i]);
        const float t = Single(AsDouble(sum) / AsDouble(total) * strip.Across);
        const float worst = WorstOfStrip(strip, sizes, s, i, sum, t, smallest, largest);
        if (i == s) prev = worst;
        if (worst > prev) {
            sum -= sizes[i];
            return i - s;
        }
        prev = worst;
    }
    return sizes.size() - s;
}

}  // namespace

void LayoutChildren(TMapRect r, std::span<const uint64_t> sizes, std::span<TMapRect> out) {
    const size_t n = std::min(sizes.size(), out.size());
    sizes = sizes.first(n);
    TWideSum remaining = 0;
    for (uint64_t size : sizes) remaining += size;
    size_t s = 0;
    while (s < n) {
        if (remaining == 0) break;
        const bool column = static_cast<double>(r.W) >= static_cast<double>(r.H);
        const TStrip strip{column, column ? r.W : r.H, column ? r.H : r.W};
        TWideSum sum = 0;
        const size_t k = ChooseStrip(strip, sizes, s, remaining, sum);
        const float t = Single(AsDouble(sum) / AsDouble(remaining) * strip.Across);
        float running = column ? r.Y : r.X;
        for (size_t j = s; j < s + k; ++j) {
            const float len = Length(sizes[j], sum, strip.Along);
            out[j] = column ? TMapRect{r.X, running, t, len} : TMapRect{running, r.Y, len, t};
            running = Single(static_cast<double>(running) + len);
        }
        r = column ? TMapRect{Single(static_cast<double>(r.X) + t), r.Y, Single(static_cast<double>(r.W) - t), r.H}
                   : TMapRect{r.X, Single(static_cast<double>(r.Y) + t), r.W, Single(static_cast<double>(r.H) - t)};
        remaining -= sum;
        s += k;
        const float reduced = column ? r.W : r.H;
        if (!(reduced > 0.25f)) break;
    }
    for (size_t j = s; j < n; ++j) out[j] = TMapRect{r.X, r.Y, 0, 0};
}

}  // namespace dorvale
