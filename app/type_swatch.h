// The colour swatch of a file type in the file-types table. UI thread only.
#pragma once
#include <QPainter>
#include <QRect>
#include <cstdint>

namespace dorvale {

// Paints the swatch of a type's treemap colour (0x00BBGGRR) over `area`.
void PaintTypeSwatch(QPainter& painter, const QRect& area, uint32_t colour);

}  // namespace dorvale
