/*
 * Carries out the item commands on a view's selected items. A triggered action takes the active
 * view and a context menu choice the view it was opened on; both end in the same Execute methods,
 * which read the selection afresh. They share the result that ResultChanged stores: without one no
 * item command runs, and the file operations also need it to be mounted here, while copying paths
 * does not.
 */
#include "item_actions_host.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "actions.h"
#include "busy_state.h"
#include "delete_worker.h"
#include "item_confirm.h"
#include "item_launch.h"
#include "message_dialog.h"
#include "platform/detached_start.h"
#include "properties_dialog.h"
#include "ui_text.h"

namespace dorvale {

namespace {

// Keeps the selection's order, so the front entry is the first selected item.
std::vector<std::string> BytesOf(const std::vector<TItemRef>& items) {
    std::vector<std::string> bytes;
    for (const TItemRef& item : items) bytes.push_back(item.Bytes);
    return bytes;
}

}  // namespace

// The view is asked for at each trigger, not here, so a command acts on the view active at that
// moment.
TItemActionsHost::TItemActionsHost(const TActions& actions, TBusyState& busy, const TFormatContext& format,
                                   QWidget* window, std::function<const TItemSource&()> activeView)
    : FActions(actions), FBusy(busy), FFormat(format), FWindow(window), FActiveView(std::move(activeView)) {
    ConnectCommands();
}

void TItemActionsHost::ConnectCommands() {
    // std::invoke lets `run` be either a member function or a lambda that takes the host as its
    // first argument, as the two delete commands need for their extra flag.
    auto on = [this](QAction* action, auto run) {
        connect(action, &QAction::triggered, this, [this, run] {
            // Work may have begun since the action was enabled, as BusyChanged has no part in its
            // state here; so both conditions are tested at the trigger.
            if (FResult && !FBusy.Busy()) std::invoke(run, this, FActiveView());
        });
    };
    on(FActions.actOpen, &TItemActionsHost::actOpenExecute);
    on(FActions.actExplorerHere, &TItemActionsHost::actExplorerHereExecute);
    on(FActions.actCommandPromptHere, &TItemActionsHost::actCommandPromptHereExecute);
    on(FActions.actCopyPath, &TItemActionsHost::actCopyPathExecute);
    on(FActions.actProperties, &TItemActionsHost::actPropertiesExecute);
    on(FActions.actDeleteRecycle, [](TItemActionsHost* host, const TItemSource& view) { host->actDeleteExecute(view, true); });
    on(FActions.actDeleteNoRecycle,
       [](TItemActionsHost* host, const TItemSource& view) { host->actDeleteExecute(view, false); });
    // Wired outside `on`, since a new instance needs neither a result nor an idle window.
    connect(FActions.miNewInstance, &QAction::triggered, this, [this] { miNewInstanceExecute(); });
}

// Once enabled they stay so: a later failed scan leaves them as they were.
void TItemActionsHost::ResultChanged(const TNTFS_FILES* result) {
    FResult = result;
    if (!result) return;
    // A later result that is not mounted here turns the file commands off again; copying paths
    // stays on.
    const bool fileOps = MountedHere(*result);
    FActions.actCopyPath->setEnabled(true);
    for (QAction* item : {FActions.actOpen, FActions.actExplorerHere, FActions.actCommandPromptHere,
                          FActions.actDeleteRecycle, FActions.actDeleteNoRecycle, FActions.actProperties})
        item->setEnabled(fileOps);
}

// Tested inside the commands too, because several menu choices call them directly without looking
// at an action's enabled state.
bool TItemActionsHost::FileOperationsAllowed() const { return FResult && MountedHere(*FResult); }

std::vector<TItemRef> TItemActionsHost::SelectedItems(const TItemSource& view, const TSelectOptions& options) const {
    if (!FResult) return {};
    return view.SelectedItems(options);
}

void TItemActionsHost::actOpenExecute(const TItemSource& view) {
    if (!FileOperationsAllowed()) return;
    const std::vector<TItemRef> items = SelectedItems(view, {});
    // The empty test comes first, so no question is ever asked about zero items.
    if (items.empty() || !ConfirmManyItems(FWindow, items.size(), "文件 - 你确定?")) return;
    for (const TItemRef& item : items) OpenWithDefault(item.Bytes);
}

void TItemActionsHost::actExplorerHereExecute(const TItemSource& view) {
    if (!FileOperationsAllowed()) return;
    const std::vector<TItemRef> folders = SelectedItems(view, {true, false, false});
    if (folders.empty() || !ConfirmManyItems(FWindow, folders.size(), "资源管理器窗口 - 你确定?")) return;
    for (const TItemRef& folder : folders) ExploreFolder(folder.Bytes);
}

void TItemActionsHost::actCommandPromptHereExecute(const TItemSource& view) {
    if (!FileOperationsAllowed()) return;
    const std::vector<TItemRef> folders = SelectedItems(view, {true, false, false});
    if (folders.empty() || !ConfirmManyItems(FWindow, folders.size(), "命令提示符窗口 - 你确定?")) return;
    std::string failure;
    // Ends at the first failure with a single message: if the second of three folders fails, the
    // first terminal stays open and the third is not tried.
    for (const TItemRef& folder : folders)
        if (!OpenTerminalIn(folder.Bytes, failure)) {
            ShowTaskMessage(FWindow, Tr("未能打开终端") + ": " + FromStd(failure), TMsgDlgType::Error, TMsgDlgBtn::OK);
            return;
        }
}

void TItemActionsHost::actCopyPathExecute(const TItemSource& view) {
    const std::vector<TItemRef> items = SelectedItems(view, {});
    // The clipboard takes ownership of the mime data, hence the release. Whether file operations
    // are allowed is passed on instead of stopping the command.
    if (!items.empty())
        QApplication::clipboard()->setMimeData(PathListMimeData(items, FileOperationsAllowed()).release());
}

void TItemActionsHost::actDeleteExecute(const TItemSource& view, bool toTrash) {
    if (!FileOperationsAllowed()) return;
    const std::vector<TItemRef> items = SelectedItems(view, {false, true, false});
    // There is no empty test here: even an empty list goes to ConfirmDelete, whose answer alone
    // decides.
    if (!ConfirmDelete(FWindow, items, toTrash)) return;
    std::vector<TScannedItem> scanned;
    // Each item is paired with what the scan holds about it before the deletes start, and the
    // worker is given these instead of the view's items.
    for (const TItemRef& item : items) scanned.push_back(ScannedItemOf(*FResult, item));
    ReportDeleteFailures(FWindow, RunDeletes(FWindow, FBusy, scanned, toTrash));
}

void TItemActionsHost::actPropertiesExecute(const TItemSource& view) {
    if (!FileOperationsAllowed()) return;
    const std::vector<std::string> bytes = BytesOf(SelectedItems(view, {}));
    if (bytes.empty()) return;
    // The callback may outlive this call, so it holds its own copy of the first path and a
    // QPointer, which turns null once the window is destroyed. Its dialog shows that first item
    // only, however many are selected.
    QPointer<QWidget> window = FWindow;
    ShowPropertiesOverDBus(bytes, [window, first = bytes.front(), this] {
        if (window) ShowPropertiesDialog(window, first, FFormat);
    });
}

void TItemActionsHost::miNewInstanceExecute() {
    std::string failure;
    StartNewInstance(failure);
}

// All selected paths go to one launch of the chosen application, unlike actOpenExecute, which
// opens the items one by one. Either way of starting it fills `failure`, shown when the launch did
// not succeed.
void TItemActionsHost::OpenWith(const TItemSource& view, const std::string& appId) {
    if (!FileOperationsAllowed()) return;
    const std::vector<std::string> bytes = BytesOf(SelectedItems(view, {}));
    if (bytes.empty()) return;
    std::string failure;
    const bool started = StartsAsOtherUser() ? StartDetached(ForInvokingUser(LaunchCommand(appId, bytes)), "", failure)
                                             : LaunchApp(appId, bytes, failure);
    if (!started) ShowTaskMessage(FWindow, FromStd(failure), TMsgDlgType::Error, TMsgDlgBtn::OK);
}

void TItemActionsHost::ShowSelectionContextMenu(const TItemSource& view, QPoint globalAt, bool folderView,
                                                 const QList<QAction*>& viewCommands) {
    if (!FResult || FBusy.Busy()) return;
    const std::vector<TItemRef> items = SelectedItems(view, {});
    if (items.empty()) return;
    // The first item alone decides which applications are offered: a text file selected before a
    // picture gives those for text. Without file operations the list stays empty and no type is
    // looked up.
    const std::vector<TAppChoice> apps =
        FileOperationsAllowed()
            ? AppsForType(items.front().Folder ? "inode/directory" : MimeTypeOf(items.front().Bytes))
            : std::vector<TAppChoice>();
    RunChoice(view, AskItemMenu(FWindow, globalAt, FActions, apps, folderView, viewCommands));
}

void TItemActionsHost::RunChoice(const TItemSource& view, const TMenuChoice& choice) {
    // Tested again, since the result or the busy state can change while the menu is open.
    if (!FResult || FBusy.Busy()) return;
    switch (choice.Kind) {
        case TMenuChoice::Own:
            // These commands are called directly, not through their actions, so the enabled state
            // has to be tested by hand.
            if (choice.OwnId == kCmdExplore && FActions.actExplorerHere->isEnabled()) actExplorerHereExecute(view);
            if (choice.OwnId == kCmdCommandPrompt && FActions.actCommandPromptHere->isEnabled())
                actCommandPromptHereExecute(view);
            if (choice.OwnId == kCmdCopyPath && FActions.actCopyPath->isEnabled()) actCopyPathExecute(view);
            break;
        case TMenuChoice::Open: actOpenExecute(view); break;
        case TMenuChoice::OpenWith: OpenWith(view, choice.AppId); break;
        case TMenuChoice::Trash: actDeleteExecute(view, true); break;
        case TMenuChoice::Delete: actDeleteExecute(view, false); break;
        case TMenuChoice::Properties: actPropertiesExecute(view); break;
        case TMenuChoice::Refresh:
            // The refresh is run by whoever is connected to the action, so it is triggered instead
            // of called.
            if (FActions.actRefreshFolder->isEnabled()) FActions.actRefreshFolder->trigger();
            break;
        case TMenuChoice::None: break;
    }
}

}  // namespace dorvale
