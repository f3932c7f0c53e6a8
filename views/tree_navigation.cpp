#include "tree_navigation.h"

namespace dorvale {

TTreeNavigator::TTreeNavigator(TFolderTreeModel& model, QItemSelectionModel& selection, QObject* parent)
    : QObject(parent), FModel(model), FSelection(selection) {
    connect(&FSelection, &QItemSelectionModel::selectionChanged, this, &TTreeNavigator::OnSelectionChanged);
    connect(&FModel, &QAbstractItemModel::modelReset, this, [this] { SetLastChild({}); });
}

void TTreeNavigator::SetLastChild(const QPersistentModelIndex& row) {
    const bool was = FEnabled;
    FLastChild = row;
    FEnabled = false;
    if (was) emit ReselectChildEnabledChanged(false);
}

void TTreeNavigator::Enable() {
    FEnabled = true;
    emit ReselectChildEnabledChanged(true);
}

void TTreeNavigator::SelectRow(const QModelIndex& row) {
    FSelection.select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The focus goes first, so that the next climb starts from the row selected now, and the
// tree, which keeps its focused row selected, does not select the old row again.
void TTreeNavigator::MoveSelectionTo(const QModelIndex& row) {
    FSelection.setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    FSelection.clearSelection();
    SelectRow(row);
}

QModelIndex TTreeNavigator::SelectParent() {
    const QModelIndex focused = FSelection.currentIndex().siblingAtColumn(0);
    if (!focused.isValid()) return {};
    SetLastChild(focused);
    FChanging = true;
    QModelIndex q = focused.parent();
    if (!q.isValid()) {
        FSelection.clearSelection();
        FChanging = false;
        return {};
    }
    if (FModel.Kind(FModel.NodeOf(q)) == TRowKind::FileGroup) q = q.parent();
    MoveSelectionTo(q);
    Enable();
    FChanging = false;
    return q;
}

void TTreeNavigator::ReselectChild() {
    if (!FEnabled || !FLastChild.isValid()) return;
    const QModelIndex child = FLastChild;
    FChanging = true;
    MoveSelectionTo(child);
    SetLastChild({});
    FChanging = false;
}

void TTreeNavigator::ResetTreeExpansion() { FSelection.clearSelection(); }

void TTreeNavigator::PrepareContextMenu(const QModelIndex& row) {
    if (!row.isValid()) return;
    if (FSelection.isRowSelected(row.row(), row.parent())) return;
    FSelection.clearSelection();
    if (!FSelection.hasSelection()) SelectRow(row);
}

// A selection change that is not our own ends the chance to go back to the child, unless it
// concerns only that child.
void TTreeNavigator::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (FChanging || !FLastChild.isValid()) return;
    const TNodeId child = FModel.NodeOf(FLastChild);
    bool onlyChild = true;
    for (const QItemSelection* s : {&selected, &deselected})
        for (const QItemSelectionRange& r : *s)
            if (r.height() != 1 || FModel.NodeOf(r.topLeft()) != child) onlyChild = false;
    if (!onlyChild) SetLastChild({});
}

}  // namespace dorvale
