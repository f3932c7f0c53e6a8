// The notice shown without the right to read devices, naming the device that decides it, with
// its restart button and the box that hides the text.
#pragma once
#include <string>

#include "window_part.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace dorvale {

struct TActions;

class TWarningPanel : public TWindowPart {
public:
    // `device`: the one whose opening failed (empty when none could be named).
    TWarningPanel(const TActions& actions, bool administrator, std::string device);
    QFrame* Widget() const { return panWarning; }
    void ApplyCaptions() override;
    void BusyChanged(bool busy) override;
    // "Don't show again" hides the text and the box, not the restart button.
    void ApplyVisibility();

private:
    QFrame* panWarning = nullptr;
    QLabel* lblWarning = nullptr;
    QLabel* imWarning = nullptr;
    QPushButton* btnRestart = nullptr;
    QCheckBox* cbDontShowWarning = nullptr;
    std::string FDevice;
};

}  // namespace dorvale
