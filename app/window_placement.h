// The window's placement in the settings file: "ShowCmd", "Flags", "PixelsPerInch",
// "MinMaxPos" and "NormPos", each also under its name with the desktop size, which is
// preferred when reading. A restored rectangle lands on a screen that exists now, no larger
// than that screen. UI thread (reads the screens).
#pragma once
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

#include "settings_io.h"

class QWidget;

namespace dorvale {

// A stored rectangle before it meets the screens; 64 bits so no corner arithmetic overflows.
struct TStoredRect {
    int64_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// Onto the screen it overlaps most, else centred on the primary one; no larger than that
// screen, no smaller than `minimum` unless the screen is, and wholly inside it.
QRect FitOntoScreens(const TStoredRect& wanted, const std::vector<QRect>& screens, const QRect& primary,
                     QSize minimum);

struct TWindowPlacement {
    std::optional<TStoredRect> Normal;
    bool Maximized = false;
};

TWindowPlacement ReadPlacement(TSettingsReader& reader, QSize desktop);
// A minimised window is saved as a normal one.
void WritePlacement(TSettingsWriter& writer, const QWidget& window, QSize desktop);
// On Wayland, where a window cannot place itself, only the size and the state.
void ApplyPlacement(QWidget& window, const TWindowPlacement& placement);
// The first placement, before any is restored: the centre of the primary screen, except on
// Wayland, where the compositor places windows.
void CentreOnPrimaryScreen(QWidget& window);

}  // namespace dorvale
