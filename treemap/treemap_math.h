// The treemap's arithmetic: single-precision values whose every intermediate is computed in
// double precision, pixel rounding, the light and the cushion surface's ridges. Pure.
#pragma once
#include <cstdint>

namespace dorvale {

// Stored back as a single after a double-precision step.
inline float Single(double v) { return static_cast<float>(v); }

// To the nearest whole number, halves to the even one.
float RoundHalfEven(double v);

// Towards zero, as pixel positions are taken.
inline int64_t TruncPixel(double v) { return static_cast<int64_t>(v); }

// The larger side over the smaller; 0 when a side is (nearly) nothing.
float AspectRatio(float a, float b);

// The linear and quadratic coefficients in x, then in y; height only matters through its slope.
struct TCushionSurface {
    float S1x = 0, S2x = 0, S1y = 0, S2y = 0;
};

// A parabolic ridge of height parameter h over [a1, a2]; sides under one pixel add none.
void AddRidge(float a1, float a2, float h, float& s1, float& s2);

struct TLight {
    float Lx, Ly, Lz, Is;
};
// (-1, -1, 10) / sqrt(102), the root first rounded to a single; intensity 0.87.
TLight DefaultLight();

constexpr float kTopRidgeHeight = 0.18f;
constexpr float kRidgeFactor = 0.91f;
// The swatch's cushion: a top row's child's ridge, 0.18 x 0.91.
constexpr float kSwatchRidgeHeight = 0.1638f;

}  // namespace dorvale
