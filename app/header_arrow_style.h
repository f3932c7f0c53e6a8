// Header sort arrows that point the way the rows run: down for largest (or newest, or Z)
// first. Qt's headers draw the opposite arrow, so this style swaps them. UI thread.
#pragma once
#include <QProxyStyle>

class QHeaderView;

namespace dorvale {

class THeaderArrowStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Gives `header` the swapped arrows; the style lives as long as the header.
void UseRowDirectionArrows(QHeaderView& header);

}  // namespace dorvale
