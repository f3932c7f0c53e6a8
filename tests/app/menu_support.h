// Answers to the item context menu, which runs its own modal loop.
#pragma once
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace dorvale {

// Runs `answer` on the next popup menu as soon as it shows; the answer closes it (a choice or
// close()). A menu that never comes fails the test.
inline void AnswerNextMenu(std::function<void(QMenu&)> answer) {
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    QObject::connect(timer, &QTimer::timeout, [timer, answer, deadline] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu && !deadline.hasExpired()) return;
        timer->stop();
        timer->deleteLater();
        if (!menu) {
            ADD_FAILURE() << "no menu came";
            return;
        }
        answer(*menu);
    });
    timer->start(10);
}

inline void DismissNextMenu() {
    AnswerNextMenu([](QMenu& menu) { menu.close(); });
}

// Picks the entry the way the keyboard does, so that the menu returns it.
inline void Choose(QMenu& menu, QAction* entry) {
    ASSERT_NE(entry, nullptr);
    menu.setActiveAction(entry);
    QTest::keyClick(&menu, Qt::Key_Return);
}

// The menu's entry with this text (sub-menus included); null when there is none.
inline QAction* EntryNamed(const QMenu& menu, const QString& text) {
    for (QAction* entry : menu.actions()) {
        if (entry->text() == text) return entry;
        if (entry->menu())
            if (QAction* inner = EntryNamed(*entry->menu(), text)) return inner;
    }
    return nullptr;
}

}  // namespace dorvale
