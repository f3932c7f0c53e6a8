// Small builders the parts share: widgets that carry their object names from the start.
#pragma once
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <algorithm>

#include "value_format.h"

namespace dorvale {

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

inline QLabel* NamedLabel(const char* name) { return Named(new QLabel, name); }

inline QFrame* NamedPanel(const char* name) {
    auto* panel = Named(new QFrame, name);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

inline QLabel* Paragraph(const char* name) {
    auto* label = NamedLabel(name);
    label->setWordWrap(true);
    return label;
}

inline QLabel* Heading(const char* name) {
    auto* label = NamedLabel(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    return label;
}

// A date column's width: dates differ by month name and hour; the widest of a year's late
// evenings, with the cell's padding.
inline int LongestDateWidth(const QWidget& view, const QLocale& locale) {
    constexpr int kCellPadding = 16;
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QString text = LocalDateTimeText(QDate(2000, month, 28), QTime(22, 58, 58), locale);
        widest = std::max(widest, view.fontMetrics().horizontalAdvance(text));
    }
    return widest + kCellPadding;
}

}  // namespace dorvale
