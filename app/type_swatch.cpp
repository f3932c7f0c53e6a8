#include "type_swatch.h"

#include "palette.h"

namespace dorvale {

void PaintTypeSwatch(QPainter& painter, const QRect& area, uint32_t colour) {
    const TRgb rgb = RgbOf(colour);
    painter.fillRect(area, QColor(rgb.Red, rgb.Green, rgb.Blue));
}

}  // namespace dorvale
