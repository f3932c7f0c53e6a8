// The program's pictures, drawn rather than loaded: the logo and the tree's row icons.
// UI thread only.
#pragma once
#include <QPixmap>

namespace dorvale {

// A small treemap of coloured cushions in a square of `size` pixels.
QPixmap DorvaleLogo(int size);

}  // namespace dorvale
