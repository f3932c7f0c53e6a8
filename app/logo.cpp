/*
 * Paints the logo at any pixel size from one list of rectangles in a unit square, each scaled and
 * filled with a diagonal gradient.
 */
#include "logo.h"

#include <QLinearGradient>
#include <QPainter>

namespace dorvale {

namespace {

void Cushion(QPainter& p, const QRectF& r, const QColor& colour) {
    QLinearGradient shade(r.topLeft(), r.bottomRight());
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(1, colour.darker(140));
    // Half a pixel comes off each side, which leaves a transparent gap of about one pixel between
    // neighbours.
    p.fillRect(r.adjusted(0.5, 0.5, -0.5, -0.5), shade);
}

}  // namespace

const std::vector<TLogoCushion>& LogoCushions() {
    // The rectangles tile the square without overlap: at size 100 the second covers x 60 to 100
    // and y 0 to 55.
    static const std::vector<TLogoCushion> cushions = {
        {QRectF(0, 0, 0.6, 1), QColor(60, 110, 220)},
        {QRectF(0.6, 0, 0.4, 0.55), QColor(230, 160, 40)},
        {QRectF(0.6, 0.55, 0.25, 0.45), QColor(70, 170, 90)},
        {QRectF(0.85, 0.55, 0.15, 0.45), QColor(200, 70, 70)},
    };
    return cushions;
}

QPixmap DorvaleLogo(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const double s = size;
    for (const TLogoCushion& c : LogoCushions())
        Cushion(p, QRectF(c.Rect.x() * s, c.Rect.y() * s, c.Rect.width() * s, c.Rect.height() * s), c.Colour);
    return pixmap;
}

}  // namespace dorvale
