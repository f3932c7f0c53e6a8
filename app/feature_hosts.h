// Hosts for features that later fill them: the settings file, the update check and the
// actions on selected items. Each is a part already, so a feature arrives
// by filling its host, not by adding fields to the window.
#pragma once

#include "window_part.h"

class QFrame;
class QLabel;
class QPushButton;

namespace dorvale {

struct TActions;

// Window settings beyond the two start-up keys; nothing is stored yet.
class TSettingsHost : public TWindowPart {};

// The update notice above the top panel and its buttons.
class TUpdateHost : public TWindowPart {
public:
    TUpdateHost();
    QFrame* Widget() const { return panUpdateAvailable; }
    void ApplyCaptions() override;

private:
    QFrame* panUpdateAvailable = nullptr;
    QLabel* lblUpdateAvailable = nullptr;
    QPushButton* btnViewUpdate = nullptr;
    QPushButton* btnDismiss = nullptr;
};

// The commands on selected items become available with the first result.
class TItemActionsHost : public TWindowPart {
public:
    explicit TItemActionsHost(const TActions& actions) : FActions(actions) {}
    void ResultChanged(const TNTFS_FILES* result) override;

private:
    const TActions& FActions;
};

}  // namespace dorvale
