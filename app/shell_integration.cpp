#include "shell_integration.h"

#include <QAction>
#include <QLabel>
#include <cstdlib>

#include "actions.h"
#include "file_manager_integration.h"
#include "process_launch.h"
#include "top_panel.h"
#include "ui_text.h"
#include "work_while_events_run.h"

namespace dorvale {

TShellIntegration::TShellIntegration(const TActions& actions, TTopPanel& top, TBusyState& busy,
                                     TWindowServices& services, TShowMessage showMessage,
                                     std::function<std::string()> currentDrive, std::function<void()> closeWindow,
                                     QObject* context)
    : FActions(actions),
      FTop(top),
      FBusy(busy),
      FServices(services),
      FShowMessage(std::move(showMessage)),
      FCurrentDrive(std::move(currentDrive)),
      FCloseWindow(std::move(closeWindow)) {
    QObject::connect(actions.actWindowsContextMenu, &QAction::triggered, context,
                     [this](bool checked) { actWindowsContextMenuExecute(checked); });
    QObject::connect(actions.actRunAsAdmin, &QAction::triggered, context,
                     [this](bool checked) { actRunAsAdminExecute(checked); });
    QObject::connect(actions.actRestartAsAdmin, &QAction::triggered, context, [this] { actRestartAsAdminExecute(); });
}

// A portable copy whose option is off leaves alone the entries an installed copy wrote.
void TShellIntegration::WindowShown() {
    const bool on = FActions.actWindowsContextMenu->isChecked();
    if (on || FServices.InstalledCopy) UpdateExplorerContextMenu(on);
}

bool TShellIntegration::UpdateExplorerContextMenu(bool enable) const {
    std::string error;
    return UpdateFileManagerIntegration(enable, ProgramPath(), DataHome([](const char* n) { return std::getenv(n); }),
                                        error);
}

// The check mark has flipped already; it keeps its new state even when the files fail.
void TShellIntegration::actWindowsContextMenuExecute(bool checked) {
    if (!UpdateExplorerContextMenu(checked))
        FShowMessage(Tr("更新 Windows 资源管理器上下文菜单失败"), TMsgDlgType::Error, TMsgDlgBtn::OK);
}

void TShellIntegration::actRunAsAdminExecute(bool checked) {
    if (checked && !FServices.IsAdministrator(true)) FActions.actRestartAsAdmin->trigger();
}

// The password prompt may stay open for minutes; meanwhile the window keeps painting and
// answering, and the busy state keeps scans and dumps from starting under it.
bool TShellIntegration::ElevateWhileEventsRun(const std::string& path) {
    const TBusyState::TGuard busy(FBusy, [] {}, TBusyWork::Restart);
    return RunWhileEventsRun([&] { return FServices.RestartAsAdministrator(path); });
}

// This window closes only once the elevated copy runs: a declined prompt keeps it open.
void TShellIntegration::actRestartAsAdminExecute() {
    if (FBusy.Busy()) return;
    if (FServices.RestartAsAdministrator && ElevateWhileEventsRun(FCurrentDrive())) {
        FCloseWindow();
        return;
    }
    FTop.lblStatus->setText(Tr("未能以管理员身份重新启动; 以普通权限继续运行"));
}

}  // namespace dorvale
