#include "type_swatch.h"

#include "treemap_view.h"

namespace dorvale {

// The swatch is a small cushion, shaded like the treemap's own rectangles.
void PaintTypeSwatch(QPainter& painter, const QRect& area, uint32_t colour) {
    if (area.isEmpty()) return;
    painter.drawImage(area.topLeft(), SwatchImage(area.width(), area.height(), colour));
}

}  // namespace dorvale
