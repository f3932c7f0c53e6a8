// The squarified layout: the worked examples, the thin rest, and the fast strip search against
// the strip search written out item by item.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "squarify.h"
#include "treemap_math.h"

namespace dorvale {
namespace {

std::vector<TMapRect> Layout(TMapRect r, const std::vector<uint64_t>& sizes) {
    // LayoutChildren fills rectangles it is given, so there must be one for each size beforehand.
    std::vector<TMapRect> out(sizes.size());
    LayoutChildren(r, sizes, out);
    return out;
}

void ExpectRects(const std::vector<TMapRect>& got, const std::vector<TMapRect>& want) {
    // A fatal check, since the loop indexes both lists by the length of the first.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].X, want[i].X) << i;
        EXPECT_EQ(got[i].Y, want[i].Y) << i;
        EXPECT_EQ(got[i].W, want[i].W) << i;
        EXPECT_EQ(got[i].H, want[i].H) << i;
    }
}

TEST(Squarify, WorkedExamples) {
    // The first strip's thickness; the 0.1 pixels left are too thin for the second item.
    const float kThick = Single(1000.0 / 1001.0 * 100.0);
    // In the first case, item 3 alone makes a 75 by 50 column, ratio 1.5. Adding item 1 would make
    // that item 100 by 12.5, ratio 8, so the column closes and the rest of 25 by 50 goes to the
    // second item. With four equal items the ratio falls from 4 to 1 at two and rises to 2.25 at
    // three, so strips hold two.
    const struct {
        const char* Name;
        TMapRect R;
        std::vector<uint64_t> Sizes;
        std::vector<TMapRect> Want;
    } cases[] = {
        {"3:1 in 100x50", {0, 0, 100, 50}, {3, 1}, {{0, 0, 75, 50}, {75, 0, 25, 50}}},
        {"four equal in a square",
         {0, 0, 100, 100},
         {1, 1, 1, 1},
         {{0, 0, 50, 50}, {0, 50, 50, 50}, {50, 0, 50, 50}, {50, 50, 50, 50}}},
        {"one item fills", {4, 4, 10, 7}, {9}, {{4, 4, 10, 7}}},
        {"tall starts with a row", {0, 0, 50, 100}, {3, 1}, {{0, 0, 50, 75}, {0, 75, 50, 25}}},
        {"rest of a quarter pixel gets nothing",
         {0, 0, 100, 1},
         {1000, 1},
         {{0, 0, kThick, 1}, {kThick, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectRects(Layout(c.R, c.Sizes), c.Want);
    }
}

TEST(Squarify, SumsOfHugeSizesDoNotWrap) {
    // This is 2 to the power 63. Four of them add up to 2 to the power 65, which a 64-bit sum
    // would wrap to 0.
    const uint64_t big = UINT64_MAX / 2 + 1;
    const auto got = Layout({0, 0, 100, 100}, {big, big, big, big});
    ExpectRects(got, {{0, 0, 50, 50}, {0, 50, 50, 50}, {50, 0, 50, 50}, {50, 50, 50, 50}});
}

// The strip search as written: every candidate's ratios item by item.
void ReferenceLayout(TMapRect r, const std::vector<uint64_t>& sizes, size_t s, std::vector<TMapRect>& out) {
    const size_t n = sizes.size();
    // Ends the recursion once the previous strip has taken the last item.
    if (s >= n) return;
    unsigned __int128 total = 0;
    for (size_t i = s; i < n; ++i) total += sizes[i];
    // A square counts as wide and starts with a column.
    const bool column = static_cast<double>(r.W) >= static_cast<double>(r.H);
    const float across = column ? r.W : r.H, along = column ? r.H : r.W;
    float prev = 0;
    // Stands if no item worsens the strip, in which case it takes everything left.
    size_t k = n - s;
    unsigned __int128 sum = 0;
    for (size_t i = s; i < n; ++i) {
        sum += sizes[i];
        const float t = Single(static_cast<double>(sum) / static_cast<double>(total) * across);
        // Starting at 1 means that a vanishing side, whose ratio is 0, does not count as better
        // than a square.
        float worst = 1;
        for (size_t j = s; j <= i; ++j) {
            const float len = Single(static_cast<double>(sizes[j]) / static_cast<double>(sum) * along);
            const float ratio = column ? AspectRatio(t, len) : AspectRatio(len, t);
            if (ratio > worst) worst = ratio;
        }
        // The first item is measured against itself and cannot be refused, so a strip holds at
        // least one item and the recursion moves forward. An equal ratio also stays in the strip.
        if (i == s) prev = worst;
        if (worst > prev) {
            k = i - s;
            // The refused item leaves the sum again, because the thickness and lengths below are
            // shares of the strip's own total.
            sum -= sizes[i];
            break;
        }
        prev = worst;
    }
    const float t = Single(static_cast<double>(sum) / static_cast<double>(total) * across);
    float running = column ? r.Y : r.X;
    for (size_t j = s; j < s + k; ++j) {
        const float len = Single(static_cast<double>(sizes[j]) / static_cast<double>(sum) * along);
        out[j] = column ? TMapRect{r.X, running, t, len} : TMapRect{running, r.Y, len, t};
        // Rounded to single precision at each step. The rectangles are compared exactly, so
        // another order of adding or rounding could show as a difference.
        running = Single(static_cast<double>(running) + len);
    }
    const TMapRect rest = column ? TMapRect{Single(static_cast<double>(r.X) + t), r.Y, Single(static_cast<double>(r.W) - t), r.H}
                                 : TMapRect{r.X, Single(static_cast<double>(r.Y) + t), r.W, Single(static_cast<double>(r.H) - t)};
    // A rest of a quarter pixel or less is not divided further; its items get empty rectangles at
    // its corner.
    if ((column ? rest.W : rest.H) > 0.25f) {
        ReferenceLayout(rest, sizes, s + k, out);
        return;
    }
    for (size_t j = s + k; j < n; ++j) out[j] = {rest.X, rest.Y, 0, 0};
}

TEST(Squarify, FastStripSearchPlacesAsTheItemByItemSearch) {
    // The fixed seed repeats the same sizes in each run, so a failing round can be reproduced.
    std::mt19937_64 random(7);
    const struct {
        const char* Name;
        uint64_t Max;
        bool Sorted;
        bool Huge;
    } shapes[] = {{"small unsorted", 20, false, false}, {"sorted descending", 1000000, true, false},
                  {"wide range", UINT64_MAX / 64, false, false}, {"huge next to tiny", 0, false, true}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        for (int round = 0; round < 200; ++round) {
            std::vector<uint64_t> sizes(1 + random() % 60);
            for (uint64_t& s : sizes) {
                // Adding 1 keeps zero sizes out. The huge shape has Max 0, which must not reach
                // the remainder, hence the 1000 in its place.
                s = 1 + random() % (shape.Huge ? 1000 : shape.Max);
                // Nine or more of these exceed a 64-bit sum, so this shape also checks the totals
                // beside tiny items.
                if (shape.Huge && random() % 3 == 0) s = UINT64_MAX / 8 - random() % 1000;
            }
            // Sorting through reverse iterators puts the largest first.
            if (shape.Sorted) std::sort(sizes.rbegin(), sizes.rend());
            const TMapRect r{4, 4, static_cast<float>(1 + random() % 1600), static_cast<float>(1 + random() % 400)};
            std::vector<TMapRect> want(sizes.size());
            ReferenceLayout(r, sizes, 0, want);
            ExpectRects(Layout(r, sizes), want);
            // Stops at the first round that differs, as later ones would bury its message.
            if (HasFailure()) return;
        }
    }
}

TEST(Squarify, AMillionEqualItemsTileTheRectangle) {
    const std::vector<uint64_t> sizes(1000000, 4096);
    const auto got = Layout({4, 4, 1592, 392}, sizes);
    double area = 0;
    // Each item gets about 0.62 of a square pixel, so single-precision edges leave small errors;
    // the sum may be off by one part in a thousand.
    for (const TMapRect& r : got) area += static_cast<double>(r.W) * r.H;
    EXPECT_NEAR(area, 1592.0 * 392.0, 1592.0 * 392.0 * 0.001);
}

}  // namespace
}  // namespace dorvale
