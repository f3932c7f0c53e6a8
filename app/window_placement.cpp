/*
 * Moves the window's placement between the settings and the window. ReadPlacement returns the
 * stored rectangle as it was written, and ApplyPlacement fits it onto the screens present at that
 * moment before it sets the window state. WritePlacement stores the same values under the plain
 * keys and under those with the desktop size. The file holds left, top, right and bottom edges,
 * with right and bottom just past the window, while TStoredRect holds a start and an extent.
 */
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "setting_values.h"

namespace dorvale {

namespace {

// Windows' show commands, as the file has always held them.
constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;

int64_t OverlapArea(const TStoredRect& a, const QRect& s) {
    // Start plus width is used because QRect::right() is one less than the true edge. A window at
    // 1800 and 400 wide overlaps a screen from 0 to 1920 by min(2200, 1920) - max(1800, 0) = 120.
    const int64_t w = std::min(a.Left + a.Width, int64_t{s.left()} + s.width()) - std::max(a.Left, int64_t{s.left()});
    const int64_t h = std::min(a.Top + a.Height, int64_t{s.top()} + s.height()) - std::max(a.Top, int64_t{s.top()});
    return w > 0 && h > 0 ? w * h : 0;
}

int64_t FitExtent(int64_t wanted, int minimum, int screen) {
    // The screen limit comes last and so wins over the minimum: wanted 300, minimum 640 and screen
    // 600 give 600.
    return std::min<int64_t>(std::max<int64_t>(wanted, minimum), screen);
}

int64_t FitStart(int64_t wanted, int64_t extent, int screenStart, int screenExtent) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A start of 1800 with extent 400 on a screen from 0 to 1920 becomes 1520.
    return std::clamp<int64_t>(wanted, screenStart, screenStart + std::max<int64_t>(screenExtent - extent, 0));
}

std::optional<TStoredRect> ReadRect(TSettingsReader& reader, const std::string& key) {
    const auto text = reader.Text(key);
    if (!text) return std::nullopt;
    const auto edges = ParseSettingRect(*text);
    // An absent key is no error, but text that does not parse, or edges that enclose no area, are
    // noted as malformed.
    if (!edges || (*edges)[2] <= (*edges)[0] || (*edges)[3] <= (*edges)[1]) {
        reader.NoteMalformed(key);
        return std::nullopt;
    }
    const auto& e = *edges;
    // Widening before the subtraction lets edges of -2000000000 and 2000000000 give a width of
    // 4000000000.
    return TStoredRect{e[0], e[1], int64_t{e[2]} - e[0], int64_t{e[3]} - e[1]};
}

bool OnWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

std::vector<QRect> AvailableScreens() {
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
    return screens;
}

QRect PrimaryScreen() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

QRect FitOntoScreens(const TStoredRect& wanted, const std::vector<QRect>& screens, const QRect& primary,
                     QSize minimum) {
    QRect screen = primary;
    // With a strict comparison from zero, a screen without overlap is never chosen and the primary
    // one stays. Of two equal overlaps the first wins.
    int64_t best = 0;
    for (const QRect& s : screens)
        if (const int64_t area = OverlapArea(wanted, s); area > best) {
            best = area;
            screen = s;
        }
    const int64_t width = FitExtent(wanted.Width, minimum.width(), screen.width());
    const int64_t height = FitExtent(wanted.Height, minimum.height(), screen.height());
    int64_t left = wanted.Left, top = wanted.Top;
    // Nothing overlapped, so the stored position is dropped and the window centred: 800 wide on a
    // screen of 1920 starts 560 from its left edge.
    if (best == 0) {
        left = screen.left() + (screen.width() - width) / 2;
        top = screen.top() + (screen.height() - height) / 2;
    }
    return QRect(static_cast<int>(FitStart(left, width, screen.left(), screen.width())),
                 static_cast<int>(FitStart(top, height, screen.top(), screen.height())), static_cast<int>(width),
                 static_cast<int>(height));
}

TWindowPlacement ReadPlacement(TSettingsReader& reader, QSize desktop) {
    TWindowPlacement placement;
    const std::string sized = DesktopSizedKey("NormPos", desktop.width(), desktop.height());
    // The presence of the sized key decides, not its validity: if it is malformed, Normal stays
    // empty and the plain key is not tried.
    placement.Normal = reader.Text(sized) ? ReadRect(reader, sized) : ReadRect(reader, "NormPos");
    const std::string sizedShow = DesktopSizedKey("ShowCmd", desktop.width(), desktop.height());
    const auto show = reader.Text(sizedShow) ? reader.Int(sizedShow) : reader.Int("ShowCmd");
    placement.Maximized = show == kShowMaximized;
    return placement;
}

void WritePlacement(TSettingsWriter& writer, const QWidget& window, QSize desktop) {
    // For a maximised window this is the rectangle it returns to. The current geometry stands in
    // when there is no valid normal one.
    const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    const std::string normPos =
        SettingRectText({normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()});
    const int show = window.isMaximized() ? kShowMaximized : kShowNormal;
    const QScreen* screen = window.screen();
    const int64_t dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    // Minimised and maximised windows have no positions of their own here.
    const std::string minMaxPos = "-1,-1,-1,-1";
    // The empty suffix writes the plain keys, the second one those for this desktop size.
    for (const std::string& suffix : {std::string(), DesktopSizedKey("", desktop.width(), desktop.height())}) {
        writer.Int("Flags" + suffix, 0);
        writer.Int("ShowCmd" + suffix, show);
        writer.Int("PixelsPerInch" + suffix, dpi);
        writer.Text("MinMaxPos" + suffix, minMaxPos);
        writer.Text("NormPos" + suffix, normPos);
    }
}

void ApplyPlacement(QWidget& window, const TWindowPlacement& placement) {
    if (placement.Normal) {
        const QRect fitted = FitOntoScreens(*placement.Normal, AvailableScreens(), PrimaryScreen(), window.minimumSize());
        if (OnWayland())
            window.resize(fitted.size());
        else
            window.setGeometry(fitted);
    }
    // The geometry is set first, so that leaving the maximised state has a rectangle to return to.
    // State bits other than maximised and minimised are kept.
    const Qt::WindowStates state = window.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    window.setWindowState(placement.Maximized ? state | Qt::WindowMaximized : state);
}

void CentreOnPrimaryScreen(QWidget& window) {
    if (OnWayland()) return;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace dorvale
