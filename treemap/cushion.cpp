/*
 * Paints treemap rectangles as curved, lit surfaces. RenderSwatch builds a surface over the whole
 * picture and passes it to RenderCushion, which calls RenderCushionRows for all rows; that clips
 * the rectangle to whole pixels and asks ShadePixel for each one. Intermediate results are
 * computed in double and rounded back to single step by step, so regrouping the arithmetic can
 * change pixels.
 */
#include "cushion.h"

#include <algorithm>
#include <cmath>

namespace dorvale {

namespace {

uint8_t Channel(uint8_t value, float v) {
    // The factor can exceed 1, so the product is clamped before it is narrowed to a byte, where it
    // would wrap. With v = 0.924, a value of 200 becomes 184.
    const int64_t c = TruncPixel(static_cast<double>(value) * v);
    return static_cast<uint8_t>(std::clamp<int64_t>(c, 0, 255));
}

// Pixel range of an edge pair: Trunc(a1 + 0.5) .. Trunc(a2 - 0.5), inclusive, within [0, limit).
void PixelRange(float a1, float a2, int limit, int& first, int& last) {
    // Neighbours sharing an edge do not paint the same pixel: edges 2.3 and 5.7 give pixels 2 to
    // 5, and the next rectangle, from 5.7, starts at 6. The clamps let `first` reach `limit` and
    // `last` reach -1, so a range wholly outside comes out empty.
    const int64_t from = TruncPixel(static_cast<double>(a1) + 0.5);
    const int64_t to = TruncPixel(static_cast<double>(a2) - 0.5);
    first = static_cast<int>(std::clamp<int64_t>(from, 0, limit));
    last = static_cast<int>(std::clamp<int64_t>(to, -1, static_cast<int64_t>(limit) - 1));
}

}  // namespace

void TPixelBuffer::FillRect(int left, int top, int right, int bottom, uint32_t pixel) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width);
    bottom = std::min(bottom, Height);
    // The end is never before the start, so a rectangle that clipping leaves empty or inverted
    // writes nothing.
    for (int y = top; y < bottom; ++y) std::fill(Row(y) + left, Row(y) + std::max(left, right), pixel);
}

uint32_t ShadePixel(const TLight& light, const TCushionSurface& s, int x, int y, TColorRef colour) {
    // The negated slope at the pixel's centre. With S1x = 0.4 and S2x = -0.01, x = 10 gives
    // -(-0.21 + 0.4) = -0.19, and the slope vanishes at 20.
    const float nx = Single(-(2.0 * s.S2x * (x + 0.5) + s.S1x));
    const float ny = Single(-(2.0 * s.S2y * (y + 0.5) + s.S1y));
    // The normal's third component is 1, so the length is at least 1 and the division below is
    // always defined.
    const double length = std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny + 1.0);
    float c = Single((static_cast<double>(nx) * light.Lx + static_cast<double>(ny) * light.Ly + light.Lz) / length);
    if (c > 1) c = 1;
    float v = Single(static_cast<double>(light.Is) * c);
    // Surfaces turned away from the light count as unlit, not negative. The constant added next
    // keeps them visible: 0.13 * 0.88 / 0.6 is about 0.19 of the colour.
    if (v < 0) v = 0;
    v = Single(v + 0.13);
    v = Single(v * 0.88 / 0.6);
    return PixelOf(Channel(RedOf(colour), v), Channel(GreenOf(colour), v), Channel(BlueOf(colour), v));
}

void RenderCushionRows(TPixelBuffer& bitmap, const TDrawRect& rect, const TCushionSurface& s, TColorRef colour,
                       const TLight& light, int rowBegin, int rowEnd) {
    int x0, x1, y0, y1;
    PixelRange(rect.X1, rect.X2, bitmap.Width, x0, x1);
    PixelRange(rect.Y1, rect.Y2, bitmap.Height, y0, y1);
    // Rows are limited but coordinates stay those of the whole picture, so bands painted by
    // separate calls join without a seam, and disjoint bands write disjoint pixels.
    y0 = std::max(y0, rowBegin);
    y1 = std::min(y1, rowEnd - 1);
    for (int y = y0; y <= y1; ++y) {
        uint32_t* row = bitmap.Row(y);
        for (int x = x0; x <= x1; ++x) row[x] = ShadePixel(light, s, x, y, colour);
    }
}

void RenderCushion(TPixelBuffer& bitmap, const TDrawRect& rect, const TCushionSurface& s, TColorRef colour,
                   const TLight& light) {
    RenderCushionRows(bitmap, rect, s, colour, light, 0, bitmap.Height);
}

void RenderSwatch(TPixelBuffer& bitmap, TColorRef colour, const TLight& light) {
    TCushionSurface s;
    const float w = static_cast<float>(bitmap.Width), h = static_cast<float>(bitmap.Height);
    // One ridge per axis, spanning the full width and height, makes a single cushion of the
    // picture.
    AddRidge(0, w, kSwatchRidgeHeight, s.S1x, s.S2x);
    AddRidge(0, h, kSwatchRidgeHeight, s.S1y, s.S2y);
    RenderCushion(bitmap, {0, w, 0, h}, s, colour, light);
}

}  // namespace dorvale
