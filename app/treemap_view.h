// TTreemapView: the widget that shows the treemap picture (stretched over it while a picture
// of its new size is not made yet) and the white outlines of the selected rows over it. It
// only paints and passes the mouse on; TTreemapPanel decides. UI thread.
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "pixel_buffer.h"

namespace dorvale {

// A swatch of the file-types table: a cushion of width x height in the colour (0x00BBGGRR).
QImage SwatchImage(int width, int height, TColorRef colour);

class TTreemapView : public QWidget {
public:
    explicit TTreemapView(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }

    std::function<std::vector<QRect>()> Outlines;
    std::function<void(QPoint)> MouseMoved;
    std::function<void(QPoint, Qt::MouseButton, Qt::KeyboardModifiers)> MousePressed;
    std::function<void(QPoint)> ContextMenuAsked;
    std::function<void(QPoint)> DoubleClicked;
    std::function<void()> Resized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage FPicture;
};

}  // namespace dorvale
