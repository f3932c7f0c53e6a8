// The program's pictures, drawn rather than loaded: the logo and the tree's row icons.
// UI thread only.
#pragma once
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <vector>

namespace dorvale {

// One cushion of the logo, in a unit square; shaded from Colour.lighter(150) at the top left
// to Colour.darker(140) at the bottom right. The packaged icons are drawn from these too.
struct TLogoCushion {
    QRectF Rect;
    QColor Colour;
};
const std::vector<TLogoCushion>& LogoCushions();

// A small treemap of coloured cushions in a square of `size` pixels.
QPixmap DorvaleLogo(int size);

}  // namespace dorvale
