// The treemap's numbers: rounding, aspect ratios, the light and the ridges.
#include <gtest/gtest.h>

#include <cmath>

#include "treemap_math.h"

namespace dorvale {
namespace {

TEST(TreemapMath, RoundsHalvesToEven) {
    // A half goes to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. Rounding halves
    // away from zero would fail on 2.5 and 0.5.
    const struct {
        double In;
        float Out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {0.5, 0}, {1.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {7, 7}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.In), c.Out) << c.In;
}

TEST(TreemapMath, AspectRatioIsLargerOverSmallerAndZeroForNothing) {
    // A side of 1e-10 counts as nothing and gives 0, not a huge ratio.
    const struct {
        float A, B, Out;
    } cases[] = {{75, 50, 1.5f}, {50, 75, 1.5f}, {10, 10, 1}, {0, 5, 0}, {5, 0, 0}, {1e-10f, 5, 0}, {100, 12.5f, 8}};
    for (const auto& c : cases) EXPECT_EQ(AspectRatio(c.A, c.B), c.Out) << c.A << " " << c.B;
}

TEST(TreemapMath, LightComesFromTheRootOf102InSinglePrecision) {
    const TLight light = DefaultLight();
    EXPECT_FLOAT_EQ(light.Lx, -0.09901476f);
    EXPECT_FLOAT_EQ(light.Ly, -0.09901476f);
    EXPECT_FLOAT_EQ(light.Lz, 0.9901476f);
    // An exact comparison: the root is narrowed to float before the division, and dividing in
    // double throughout could change the last bit.
    EXPECT_EQ(light.Lx, static_cast<float>(-1.0 / static_cast<float>(std::sqrt(102.0))));
    EXPECT_EQ(light.Is, 0.87f);
}

TEST(TreemapMath, RidgeAddsSlopeExceptOnSidesUnderOnePixel) {
    float s1 = 0, s2 = 0;
    // The side is 0.9 long, so both sums stay 0 and the next call starts from them.
    AddRidge(10, 10.9f, 0.18f, s1, s2);
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 0);
    AddRidge(0, 100, 0.18f, s1, s2);
    // Here q is 4 * 0.18 / 100 = 0.0072, so s1 becomes 0.72 and the slope at 50 is 0.72 - 0.72 =
    // 0.
    const float q = static_cast<float>(4.0 * 0.18f / 100.0);
    EXPECT_EQ(s2, -q);
    EXPECT_EQ(s1, static_cast<float>(q * 100.0));
    // The ridge's top lies over the side's middle: the slope is zero there.
    EXPECT_NEAR(2 * s2 * 50 + s1, 0, 1e-6);
}

TEST(TreemapMath, SwatchRidgeIsTheFirstLevelsHeight) {
    EXPECT_EQ(kSwatchRidgeHeight, 0.1638f);
    // The product is formed in double and the constant is a float, hence the small tolerance.
    EXPECT_NEAR(static_cast<double>(kTopRidgeHeight) * kRidgeFactor, kSwatchRidgeHeight, 1e-7);
}

}  // namespace
}  // namespace dorvale
