/*
 * Paints the row pictures from simple shapes on transparent 16x16 images and keeps them as
 * pixmaps. RowPictures has MakePictures build the set on its first call and returns that same set
 * afterwards. Composite pictures are layered, the folder first and the gear or arrow over it, and
 * the dimmed forms are computed from the finished images. Faded and Greyed work on a converted
 * copy and leave their argument unchanged.
 */
#include "row_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace dorvale {

namespace {

constexpr int kSize = 16;

QImage Blank() {
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Antialiasing set here stays on in the painter, and DrawGear and DrawLinkArrow depend on that
// when they draw over the folder. The tab comes first so that the front panel covers its lower
// edge.
void DrawFolder(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(176, 132, 24));
    p.setBrush(QColor(240, 196, 72));
    p.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);
    p.setBrush(QColor(252, 214, 96));
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
}

void DrawGear(QPainter& p) {
    const QPointF centre(10.5, 10);
    QPainterPath gear;
    // Eight teeth, 45 degrees apart, sit on a circle of radius 3.2; the first is centred at (13.7,
    // 10).
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        gear.addEllipse(centre + QPointF(std::cos(angle) * 3.2, std::sin(angle) * 3.2), 1.1, 1.1);
    }
    gear.addEllipse(centre, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    // The teeth overlap the body, and a path's default odd-even fill would leave the overlaps
    // empty; simplified() merges them into one outline.
    p.drawPath(gear.simplified());
    // The folder front's colour makes this dot look like a hole through the gear.
    p.setBrush(QColor(252, 214, 96));
    p.drawEllipse(centre, 1.2, 1.2);
}

// The shortcut arrow in the lower left corner.
void DrawLinkArrow(QPainter& p) {
    p.setPen(QColor(40, 40, 40));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 8.5, 7, 7));
    QPainterPath arrow;
    arrow.moveTo(2, 14);
    arrow.quadTo(2, 11, 5.5, 11);
    // drawPath also fills an open path, so the white brush must go before the curve is stroked.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 60, 200), 1.3));
    p.drawPath(arrow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 60, 200));
    p.drawPolygon(QPolygonF({QPointF(4.5, 9), QPointF(7, 11), QPointF(4.5, 13)}));
}

void DrawDisk(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(190, 190, 190));
    p.drawRoundedRect(QRectF(0.5, 4.5, 15, 8), 1.5, 1.5);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(2.5, 9.5, 8, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 60));
    p.drawEllipse(QPointF(13, 10), 1, 1);
}

template <class F>
QImage Draw(F draw) {
    QImage image = Blank();
    QPainter p(&image);
    draw(p);
    return image;
}

TRowPictures MakePictures() {
    const QImage folder = Draw(DrawFolder);
    const QImage system = Draw([](QPainter& p) {
        DrawFolder(p);
        DrawGear(p);
    });
    const QImage link = Draw([](QPainter& p) {
        DrawFolder(p);
        DrawLinkArrow(p);
    });
    TRowPictures pictures;
    pictures.Folder = QPixmap::fromImage(folder);
    pictures.SystemFolder = QPixmap::fromImage(system);
    pictures.LinkFolder = QPixmap::fromImage(link);
    pictures.FadedLinkFolder = QPixmap::fromImage(Faded(link));
    pictures.Disk = QPixmap::fromImage(Draw(DrawDisk));
    pictures.FadedFolder = QPixmap::fromImage(Faded(folder));
    pictures.FadedSystemFolder = QPixmap::fromImage(Faded(system));
    return pictures;
}

}  // namespace

const TRowPictures& RowPictures() {
    // QPixmap needs the QGuiApplication, so the first call must come after that has been created.
    static const TRowPictures pictures = MakePictures();
    return pictures;
}

QImage Faded(const QImage& picture) {
    // In this format colour is not premultiplied by alpha, so alpha can change alone, and each
    // pixel is one QRgb, as the cast below requires.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // lround takes halves upwards here: 255 gives 127.5 and becomes 128, 1 gives 0.5 and
            // stays 1, so a visible pixel never vanishes entirely.
            const int alpha = static_cast<int>(std::lround(qAlpha(c) / 256.0 * 128.0));
            line[x] = qRgba(qRed(c), qGreen(c), qBlue(c), alpha);
        }
    }
    return image;
}

QImage Greyed(const QImage& picture) {
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // The division drops the remainder: (252, 214, 96) sums to 562 and gives 187.
            const int grey = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
            line[x] = qRgba(grey, grey, grey, qAlpha(c));
        }
    }
    return image;
}

}  // namespace dorvale
