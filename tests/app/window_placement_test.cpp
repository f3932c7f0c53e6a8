/*
 * Feeds stored window rectangles to FitOntoScreens with two screens side by side and compares the
 * fitted result, from an untouched one to sizes beyond 32 bits.
 */
#include <gtest/gtest.h>

#include "window_placement.h"

namespace dorvale {
namespace {

TEST(WindowPlacement, ARestoredWindowLandsWhollyOnAScreenThatExists) {
    const QRect left(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 984);
    const std::vector<QRect> screens = {left, right};
    const QSize minimum(865, 250);
    const struct {
        const char* What;
        TStoredRect Wanted;
        QRect Expected;
    } cases[] = {
        {"inside the first screen", {100, 50, 1264, 601}, QRect(100, 50, 1264, 601)},
        {"mostly on the second screen", {2000, 100, 1000, 500}, QRect(2000, 100, 1000, 500)},
        {"across the edge: onto the screen it overlaps most", {1200, 100, 1000, 500}, QRect(920, 100, 1000, 500)},
        {"off every screen: centred on the primary", {50000, 50000, 1264, 601}, QRect(328, 219, 1264, 601)},
        {"larger than its screen", {1920, 0, 5000, 5000}, right},
        {"smaller than the minimum", {10, 10, 100, 100}, QRect(10, 10, 865, 250)},
        {"beyond 32 bits", {-4'000'000'000, 0, 8'000'000'000, 600}, QRect(0, 0, 1920, 600)},
    };
    // Across the edge, x 1200 to 2200 has 720 pixels on the left screen and 280 on the right, so
    // it moves left to 1920 - 1000 = 920. Off every screen, x is (1920 - 1264) / 2 = 328.
    for (const auto& c : cases) EXPECT_EQ(FitOntoScreens(c.Wanted, screens, left, minimum), c.Expected) << c.What;
}

}  // namespace
}  // namespace dorvale
