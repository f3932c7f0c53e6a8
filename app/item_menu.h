// The context menu of the selected items: the program's three own items on top (with their
// command ids), a separator, then Open, Open With ▸ (the applications for the first item's
// MIME type), Move to Trash, Delete and Properties. It only asks; the caller carries out the
// choice. UI thread; modal while shown.
#pragma once
#include <QList>
#include <QPoint>
#include <string>
#include <vector>

#include "platform/app_choices.h"

class QAction;
class QMenu;
class QWidget;

namespace dorvale {

struct TActions;

enum TOwnCommand : int { kCmdCommandPrompt = 12345000, kCmdCopyPath = 12345001, kCmdExplore = 12345002 };

struct TMenuChoice {
    enum TKind { None, Own, Open, OpenWith, Trash, Delete, Properties, Refresh } Kind = None;
    int OwnId = 0;      // for Own
    std::string AppId;  // for OpenWith
};

// Fills `menu`; the entries carry the captions and enabled states of the commands. The tree's
// menu (`folderView`) also offers Refresh Folder.
void FillItemMenu(QMenu& menu, const TActions& actions, const std::vector<TAppChoice>& apps, bool folderView = false);

// The choice behind an entry of a menu that FillItemMenu filled; None for null.
TMenuChoice ChoiceOf(const QAction* entry);

// Shows the menu at `globalAt` and returns what was chosen. The view's own commands follow the
// rest after a separator; they carry themselves out, so choosing one returns None.
TMenuChoice AskItemMenu(QWidget* owner, QPoint globalAt, const TActions& actions, const std::vector<TAppChoice>& apps,
                        bool folderView = false, const QList<QAction*>& viewCommands = {});

}  // namespace dorvale
