// Writes the program's logo as the installed icons: dorvale.svg and one dorvale-N.png per
// size given. Usage: render_logo OUTDIR SIZE...
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <QTextStream>
#include <cstdio>

#include "logo.h"

namespace {

constexpr int kSvgSize = 256;

QString Hex(const QColor& c) { return c.name(QColor::HexRgb); }

// Scales a rectangle given as fractions of the logo's side: 0.25 becomes 64.
QRectF InSvg(const QRectF& unit) {
    return {unit.x() * kSvgSize, unit.y() * kSvgSize, unit.width() * kSvgSize, unit.height() * kSvgSize};
}

// The same cushions as DorvaleLogo: a gradient along each rectangle's diagonal, inset half a unit.
QString LogoSvg() {
    QString svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSvgSize << "\" height=\"" << kSvgSize
        << "\" viewBox=\"0 0 " << kSvgSize << ' ' << kSvgSize << "\">\n<defs>\n";
    const auto& cushions = dorvale::LogoCushions();
    for (size_t i = 0; i < cushions.size(); ++i) {
        const QRectF r = InSvg(cushions[i].Rect);
        // The index forms the gradient's id, and the second loop refers to it by the same index,
        // so both loops must walk the cushions alike. The coordinates are the drawing's own, from
        // the top left corner to the bottom right.
        out << "<linearGradient id=\"c" << i << "\" gradientUnits=\"userSpaceOnUse\" x1=\"" << r.left() << "\" y1=\""
            << r.top() << "\" x2=\"" << r.right() << "\" y2=\"" << r.bottom() << "\"><stop offset=\"0\" stop-color=\""
            << Hex(cushions[i].Colour.lighter(150)) << "\"/><stop offset=\"1\" stop-color=\""
            << Hex(cushions[i].Colour.darker(140)) << "\"/></linearGradient>\n";
    }
    out << "</defs>\n";
    for (size_t i = 0; i < cushions.size(); ++i) {
        // Only the drawn shape shrinks, while its gradient keeps the full rectangle: 0 to 128 is
        // drawn from 0.5 to 127.5, which leaves a gap of one unit between neighbours.
        const QRectF r = InSvg(cushions[i].Rect).adjusted(0.5, 0.5, -0.5, -0.5);
        out << "<rect x=\"" << r.x() << "\" y=\"" << r.y() << "\" width=\"" << r.width() << "\" height=\""
            << r.height() << "\" fill=\"url(#c" << i << ")\"/>\n";
    }
    out << "</svg>\n";
    return svg;
}

bool WriteSvg(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves any earlier file at the path as it was.
    file.write(LogoSvg().toUtf8());
    return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QGuiApplication, whose constructor picks the platform plugin;
    // offscreen lets this run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: render_logo OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!WriteSvg(dir + "/dorvale.svg")) return 1;
    for (int i = 2; i < argc; ++i) {
        // Text that is not a number gives 0, which the size test below rejects before anything is
        // drawn. Files written for earlier sizes stay in place.
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString png = dir + QStringLiteral("/dorvale-%1.png").arg(size);
        if (size <= 0 || !dorvale::DorvaleLogo(size).toImage().save(png, "PNG")) {
            std::fprintf(stderr, "render_logo: could not write %s\n", qPrintable(png));
            return 1;
        }
    }
    return 0;
}
