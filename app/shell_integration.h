// The options that tie the program to the desktop: "Windows Explorer context menu" (the
// file-manager integration files, rewritten at every window show and removed when off; an
// elevated copy leaves them to the user's own start),
// "Always Run as Administrator" and "Restart as Administrator" over pkexec. The options'
// state is their actions' check mark. UI thread.
#pragma once
#include <QString>
#include <functional>
#include <string>

#include "busy_state.h"
#include "message_dialog.h"
#include "window_part.h"
#include "window_services.h"

class QObject;

namespace dorvale {

struct TActions;
class TTopPanel;

class TShellIntegration : public TWindowPart {
public:
    using TShowMessage = std::function<int(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)>;
    // `currentDrive` gives the folder or drive to reopen elevated, `closeWindow` ends this
    // instance once the elevated one runs.
    TShellIntegration(const TActions& actions, TTopPanel& top, TBusyState& busy, TWindowServices& services,
                      TShowMessage showMessage, std::function<std::string()> currentDrive,
                      std::function<void()> closeWindow, QObject* context);

    // Every show rewrites the files for the program's present path, or removes them when the
    // option is off in an installed copy; failures stay silent.
    void WindowShown();

private:
    bool UpdateExplorerContextMenu(bool enable) const;
    void actWindowsContextMenuExecute(bool checked);
    void actRunAsAdminExecute(bool checked);
    void actRestartAsAdminExecute();
    bool ElevateWhileEventsRun(const std::string& path);

    const TActions& FActions;
    TTopPanel& FTop;
    TBusyState& FBusy;
    TWindowServices& FServices;
    TShowMessage FShowMessage;
    std::function<std::string()> FCurrentDrive;
    std::function<void()> FCloseWindow;
};

}  // namespace dorvale
