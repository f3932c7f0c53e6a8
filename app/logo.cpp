#include "logo.h"

#include <QLinearGradient>
#include <QPainter>

namespace dorvale {

namespace {

void Cushion(QPainter& p, const QRectF& r, const QColor& colour) {
    QLinearGradient shade(r.topLeft(), r.bottomRight());
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(1, colour.darker(140));
    p.fillRect(r.adjusted(0.5, 0.5, -0.5, -0.5), shade);
}

}  // namespace

QPixmap DorvaleLogo(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const double s = size;
    Cushion(p, QRectF(0, 0, s * 0.6, s), QColor(60, 110, 220));
    Cushion(p, QRectF(s * 0.6, 0, s * 0.4, s * 0.55), QColor(230, 160, 40));
    Cushion(p, QRectF(s * 0.6, s * 0.55, s * 0.25, s * 0.45), QColor(70, 170, 90));
    Cushion(p, QRectF(s * 0.85, s * 0.55, s * 0.15, s * 0.45), QColor(200, 70, 70));
    return pixmap;
}

}  // namespace dorvale
