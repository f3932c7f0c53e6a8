// Small builders the parts share: widgets that carry their object names from the start.
#pragma once
#include <QFrame>
#include <QLabel>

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

}  // namespace dorvale
