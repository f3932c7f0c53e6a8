// TTreeNavigator: Select Parent, Reselect Child, Reset tree expansion and the right-click
// selection rule, over the tree model and the view's selection model.
// Create one per view after setting the view's model; UI thread only.
#pragma once
#include <QItemSelectionModel>
#include <QObject>
#include <QPersistentModelIndex>

#include "folder_tree_model.h"

namespace dorvale {

class TTreeNavigator : public QObject {
    Q_OBJECT
public:
    TTreeNavigator(TFolderTreeModel& model, QItemSelectionModel& selection, QObject* parent = nullptr);

    // Selects the focused row's folder (a file-group row is passed over) and focuses it.
    // Returns the row to scroll into view; invalid when nothing was selected.
    QModelIndex SelectParent();
    void ReselectChild();
    // Clears the selection; the view then collapses every row and expands model.TopIndex().
    void ResetTreeExpansion();
    // Before the context menu: a right click on an unselected row makes it the selection.
    void PrepareContextMenu(const QModelIndex& row);
    bool CanReselectChild() const { return FEnabled; }

signals:
    void ReselectChildEnabledChanged(bool enabled);

private:
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void SetLastChild(const QPersistentModelIndex& row);
    void SelectRow(const QModelIndex& row);
    void MoveSelectionTo(const QModelIndex& row);
    void Enable();

    TFolderTreeModel& FModel;
    QItemSelectionModel& FSelection;
    QPersistentModelIndex FLastChild;  // the row Select Parent left
    bool FEnabled = false;             // Reselect Child may run
    bool FChanging = false;  // our own selection change is in progress
};

}  // namespace dorvale
