// The share bar drawn behind a percentage in the tree, the file list and the file-types table.
// UI thread only; the caller draws the percent text over it afterwards.
#pragma once
#include <QColor>
#include <QRect>

class QPainter;

namespace dorvale {

struct TShareBarGeometry {
    QRect Fill;    // pixels filled with FillColour (may be empty)
    QRect Frame;   // pixels bounded by the 1-pixel frame, outline included
    QColor FillColour;
};

// Blues that darken with depth, for palette index 0..5 (taken modulo 6).
QColor ShareBarColour(int paletteIndex);
inline const QColor kShareBarFrameColour{0xE0, 0xE0, 0xE0};

// The Change column's bars: red for growth, green for a shrink.
inline const QColor kGrowthBarColour{0xF0, 0x60, 0x60};
inline const QColor kShrinkBarColour{0x50, 0xC0, 0x60};

// `cell` is the cell rectangle; `percent` 0..100.
TShareBarGeometry ShareBarGeometry(const QRect& cell, float percent, int indentSteps, const QColor& fill);
TShareBarGeometry ShareBarGeometry(const QRect& cell, float percent, int indentSteps, int paletteIndex);
void DrawShareBar(QPainter& painter, const QRect& cell, float percent, int indentSteps, const QColor& fill);
void DrawShareBar(QPainter& painter, const QRect& cell, float percent, int indentSteps, int paletteIndex);

}  // namespace dorvale
