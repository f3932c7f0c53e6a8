// Cushion shading: one rectangle shaded from the surface's slope under the light, in a file
// type's colour. Pure; the pixel range is clipped to the picture.
#pragma once
#include "pixel_buffer.h"
#include "treemap_math.h"

namespace dorvale {

// A drawing rectangle: left, right, top, bottom.
struct TDrawRect {
    float X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
};

// The colour of one pixel of a cushion, before the byte clamp.
uint32_t ShadePixel(const TLight& light, const TCushionSurface& s, int x, int y, TColorRef colour);

// Shades the pixels of rect whose rows lie in [rowBegin, rowEnd); the full call paints all rows.
void RenderCushionRows(TPixelBuffer& bitmap, const TDrawRect& rect, const TCushionSurface& s, TColorRef colour,
                       const TLight& light, int rowBegin, int rowEnd);
void RenderCushion(TPixelBuffer& bitmap, const TDrawRect& rect, const TCushionSurface& s, TColorRef colour,
                   const TLight& light);

// The file-types table's swatch: the whole picture as one cushion with the swatch's ridges.
void RenderSwatch(TPixelBuffer& bitmap, TColorRef colour, const TLight& light = DefaultLight());

}  // namespace dorvale
