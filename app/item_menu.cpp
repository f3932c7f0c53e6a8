/*
 * Builds the context menu and reads the choice back from the chosen entry. FillItemMenu stores a
 * kind, and an id where one is needed, on each entry it adds; ChoiceOf turns these back into a
 * TMenuChoice after the menu closes. The entries have no handlers of their own, so nothing happens
 * until the caller acts on the returned choice.
 */
#include "item_menu.h"

#include <QAction>
#include <QMenu>

#include "actions.h"
#include "ui_text.h"

namespace dorvale {

namespace {

// An entry's data: the kind, and for Own the id or for OpenWith the application.
constexpr const char* kKindProperty = "dorvaleChoice";
constexpr const char* kAppProperty = "dorvaleApp";

// The entry is a separate action that copies the caption and enabled state of `like` as they are
// now. Choosing it therefore does not trigger the command itself.
QAction* AddEntry(QMenu& menu, const QAction& like, TMenuChoice::TKind kind, int ownId = 0) {
    QAction* entry = menu.addAction(like.text());
    entry->setEnabled(like.isEnabled());
    entry->setProperty(kKindProperty, static_cast<int>(kind));
    entry->setData(ownId);
    return entry;
}

}  // namespace

void FillItemMenu(QMenu& menu, const TActions& actions, const std::vector<TAppChoice>& apps, bool folderView) {
    AddEntry(menu, *actions.actExplorerHere, TMenuChoice::Own, kCmdExplore);
    AddEntry(menu, *actions.actCommandPromptHere, TMenuChoice::Own, kCmdCommandPrompt);
    AddEntry(menu, *actions.actCopyPath, TMenuChoice::Own, kCmdCopyPath);
    menu.addSeparator();
    AddEntry(menu, *actions.actOpen, TMenuChoice::Open);
    QMenu* with = menu.addMenu(Tr("打开方式"));
    with->setObjectName("mnuOpenWith");
    with->setEnabled(actions.actOpen->isEnabled() && !apps.empty());
    for (const TAppChoice& app : apps) {
        QAction* entry = with->addAction(FromStd(app.Name));
        entry->setProperty(kKindProperty, static_cast<int>(TMenuChoice::OpenWith));
        entry->setProperty(kAppProperty, FromStd(app.Id));
    }
    AddEntry(menu, *actions.actDeleteRecycle, TMenuChoice::Trash);
    AddEntry(menu, *actions.actDeleteNoRecycle, TMenuChoice::Delete);
    AddEntry(menu, *actions.actProperties, TMenuChoice::Properties);
    if (!folderView) return;
    menu.addSeparator();
    AddEntry(menu, *actions.actRefreshFolder, TMenuChoice::Refresh);
}

TMenuChoice ChoiceOf(const QAction* entry) {
    TMenuChoice choice;
    // Null means the menu was dismissed. An action without the kind property is one of the view's
    // own commands, which has already run, so reporting a kind here would make the caller act a
    // second time.
    if (!entry || !entry->property(kKindProperty).isValid()) return choice;
    choice.Kind = static_cast<TMenuChoice::TKind>(entry->property(kKindProperty).toInt());
    // Copy Path, for example, comes back as Own with 12345001 and an empty AppId.
    choice.OwnId = entry->data().toInt();
    choice.AppId = ToStd(entry->property(kAppProperty).toString());
    return choice;
}

TMenuChoice AskItemMenu(QWidget* owner, QPoint globalAt, const TActions& actions, const std::vector<TAppChoice>& apps,
                        bool folderView, const QList<QAction*>& viewCommands) {
    QMenu menu(owner);
    menu.setObjectName("mnuItems");
    FillItemMenu(menu, actions, apps, folderView);
    if (!viewCommands.isEmpty()) {
        menu.addSeparator();
        // These are the real command actions, not copies; the menu shows them but does not own
        // them, so they outlive it.
        menu.addActions(viewCommands);
    }
    return ChoiceOf(menu.exec(globalAt));
}

}  // namespace dorvale
