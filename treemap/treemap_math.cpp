/*
 * Rounds pixels, compares sides and adds up ridge slopes; where each Single stands decides the
 * last bits of a result.
 */
#include "treemap_math.h"

#include <cmath>

namespace dorvale {

// The default rounding mode rounds halves to even; nothing here changes it.
float RoundHalfEven(double v) { return Single(std::nearbyint(v)); }

float AspectRatio(float a, float b) {
    constexpr double kNothing = 0.000000001;
    if (static_cast<double>(a) < kNothing || static_cast<double>(b) < kNothing) return 0;
    return a > b ? Single(static_cast<double>(a) / b) : Single(static_cast<double>(b) / a);
}

void AddRidge(float a1, float a2, float h, float& s1, float& s2) {
    const double side = static_cast<double>(a2) - a1;
    if (TruncPixel(side) == 0) return;
    // With h 0.18 over [0, 100], q is 0.0072: s1 gains 0.72 and s2 loses 0.0072, so the slope s1 +
    // 2 * s2 * x is zero at the middle, 50.
    const float q = Single(4.0 * h / side);
    s1 = Single(s1 + static_cast<double>(q) * (static_cast<double>(a2) + a1));
    s2 = Single(static_cast<double>(s2) - q);
}

TLight DefaultLight() {
    const float root = Single(std::sqrt(102.0));
    return {Single(-1.0 / root), Single(-1.0 / root), Single(10.0 / root), 0.87f};
}

}  // namespace dorvale
