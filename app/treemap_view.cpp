/*
 * Paints the picture it was last given, or the window's background while there is none, and lays
 * over it the outlines it asks for afresh at each paint. Mouse, context menu and resize events go
 * out through callbacks, and one that is unset is skipped. Points are passed on in the widget's
 * own coordinates, even while the picture is stretched.
 */
#include "treemap_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include "cushion.h"

namespace dorvale {

QImage SwatchImage(int width, int height, TColorRef colour) {
    TPixelBuffer pixels(width, height);
    RenderSwatch(pixels, colour);
    if (pixels.Pixels.empty()) return {};
    // This QImage only borrows the buffer's memory, so copy() has to take the pixels over before
    // `pixels` is destroyed at the return.
    return QImage(reinterpret_cast<const uchar*>(pixels.Pixels.data()), pixels.Width, pixels.Height,
                  pixels.Width * 4, QImage::Format_RGB32)
        .copy();
}

TTreemapView::TTreemapView(QWidget* parent) : QWidget(parent) {
    setObjectName("pbTreemap");
    setMouseTracking(true);
    // Qt no longer erases the widget before a paint, so paintEvent must cover its whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTreemapView::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

// A picture of another size is one made before a resize: it is stretched over the widget,
// outlines and all, until the map of the new size replaces it.
void TTreemapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (FPicture.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    const bool scaled = FPicture.size() != size();
    if (scaled) {
        painter.drawImage(rect(), FPicture);
        // Outlines come in the picture's coordinates: with a picture 400 wide in a widget 600
        // wide, x = 100 is painted at 150.
        painter.scale(static_cast<double>(width()) / FPicture.width(), static_cast<double>(height()) / FPicture.height());
    } else {
        painter.drawImage(0, 0, FPicture);
    }
    if (!Outlines) return;
    painter.setBrush(Qt::NoBrush);
    QPen pen(Qt::white, 2);
    // A cosmetic pen keeps its width of 2 under that scaling.
    pen.setCosmetic(scaled);
    painter.setPen(pen);
    for (const QRect& r : Outlines()) painter.drawRect(r);
}

void TTreemapView::mouseMoveEvent(QMouseEvent* event) {
    if (MouseMoved) MouseMoved(event->position().toPoint());
}

void TTreemapView::mousePressEvent(QMouseEvent* event) {
    if (MousePressed) MousePressed(event->position().toPoint(), event->button(), event->modifiers());
}

void TTreemapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && DoubleClicked) DoubleClicked(event->position().toPoint());
}

void TTreemapView::contextMenuEvent(QContextMenuEvent* event) {
    if (ContextMenuAsked) ContextMenuAsked(event->pos());
}

void TTreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Resized) Resized();
}

}  // namespace dorvale
