/*
 * Reverses the sort arrow only at the moment it is drawn: the header keeps its true sort
 * indicator, and a changed copy of the style option goes on to the base style.
 */
#include "header_arrow_style.h"

#include <QHeaderView>
#include <QStyleOptionHeader>

namespace dorvale {

void THeaderArrowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const {
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    // Other primitives, options of another type and unsorted sections are drawn as they came.
    if (element != PE_IndicatorHeaderArrow || !header || header->sortIndicator == QStyleOptionHeader::None) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionHeader swapped(*header);
    swapped.sortIndicator = header->sortIndicator == QStyleOptionHeader::SortUp ? QStyleOptionHeader::SortDown
                                                                                 : QStyleOptionHeader::SortUp;
    QProxyStyle::drawPrimitive(element, &swapped, painter, widget);
}

void UseRowDirectionArrows(QHeaderView& header) {
    auto* style = new THeaderArrowStyle;
    // setStyle takes no ownership, so the header is made the parent and deletes the style.
    style->setParent(&header);
    header.setStyle(style);
}

}  // namespace dorvale
