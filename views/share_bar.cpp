/*
 * Computes and paints a percentage bar with a frame around its full range. ShareBarGeometry does
 * the arithmetic without a painter, and DrawShareBar paints its result; the overloads taking a
 * palette index resolve the colour and forward to those taking one.
 */
#include "share_bar.h"

#include <QPainter>
#include <array>
#include <cmath>

namespace dorvale {

namespace {

// Stored palette values darkened by 0x3030 (green and blue) before use.
constexpr std::array<QRgb, 6> kBarColours{
    qRgb(157, 164, 255), qRgb(139, 153, 255), qRgb(121, 142, 255),
    qRgb(103, 132, 255), qRgb(85, 122, 255),  qRgb(67, 112, 255),
};

}  // namespace

QColor ShareBarColour(int paletteIndex) {
    const int n = static_cast<int>(kBarColours.size());
    // The remainder keeps the sign in C++, so adding n first makes -1 give 5 instead of a negative
    // index.
    return QColor(kBarColours[static_cast<size_t>(((paletteIndex % n) + n) % n)]);
}

TShareBarGeometry ShareBarGeometry(const QRect& cell, float percent, int indentSteps, const QColor& fill) {
    const int width = cell.width();
    // Whole pixels per step: a width of 100 gives 8, so two steps indent by 16 and 50 percent
    // fills 42 of the remaining 84.
    const int indent = (width / 12) * indentSteps;
    const int bar = static_cast<int>(std::trunc((width - indent) * (static_cast<double>(percent) / 100.0)));
    const int left = cell.left() + indent;
    const int height = cell.height() - 1;  // the bottom pixel row stays free
    TShareBarGeometry g;
    g.Fill = QRect(left, cell.top(), bar, height);
    g.Frame = QRect(left, cell.top(), cell.left() + width - left, height);
    g.FillColour = fill;
    return g;
}

TShareBarGeometry ShareBarGeometry(const QRect& cell, float percent, int indentSteps, int paletteIndex) {
    return ShareBarGeometry(cell, percent, indentSteps, ShareBarColour(paletteIndex));
}

void DrawShareBar(QPainter& painter, const QRect& cell, float percent, int indentSteps, int paletteIndex) {
    DrawShareBar(painter, cell, percent, indentSteps, ShareBarColour(paletteIndex));
}

void DrawShareBar(QPainter& painter, const QRect& cell, float percent, int indentSteps, const QColor& fill) {
    const TShareBarGeometry g = ShareBarGeometry(cell, percent, indentSteps, fill);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The fill comes first so that the frame stays visible over its edges.
    if (g.Fill.width() > 0 && g.Fill.height() > 0) painter.fillRect(g.Fill, g.FillColour);
    if (g.Frame.width() > 0 && g.Frame.height() > 0) {
        painter.setPen(QPen(kShareBarFrameColour, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1-pixel pen draws one pixel beyond the rectangle's width and height, hence the shrink.
        painter.drawRect(g.Frame.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

}  // namespace dorvale
