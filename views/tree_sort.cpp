// Sorting opened folders through the model: which rows are stale, layout signals, header clicks.
#include "folder_tree_model.h"
#include "tree_column_ids.h"

namespace dorvale {

Qt::SortOrder TFolderTreeModel::SortOrder() const {
    return FRows->SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder;
}

// Hands the column and direction to FRows and emits no layout signal; bringing the expanded rows
// into that order is left to SortTree.
void TFolderTreeModel::SetSortState(int column, Qt::SortOrder order) {
    FRows->SetSortState(column, order == Qt::DescendingOrder);
}

// Expanded rows whose children are not in the current order, from `node` down through
// expanded rows only.
void TFolderTreeModel::CollectStale(TNodeId node, const TTreeViewState& view,
                                    std::vector<TNodeId>& out) const {
    // An explicit stack instead of recursion, so a deep folder chain cannot exhaust the call
    // stack.
    std::vector<TNodeId> pending{node};
    while (!pending.empty()) {
        const TNodeId id = pending.back();
        const TNodeData& d = FRows->Node(id);
        pending.pop_back();
        // A collapsed row is dropped with its whole subtree, so later sorting costs only what is
        // open; OnExpanded checks those rows when they open.
        if (!d.ChildrenMade || d.ChildCount == 0 || !view.IsExpanded(IndexOf(id))) continue;
        // Children are pushed even when this parent is already in order, because a deeper expanded
        // row may still be stale.
        if (!FRows->ChildrenInOrder(id)) out.push_back(id);
        for (uint32_t k = 0; k < d.ChildCount; ++k) pending.push_back(FRows->Child(id, k));
    }
}

void TFolderTreeModel::SortChildren(const std::vector<TNodeId>& parents) {
    if (parents.empty()) return;
    QList<QPersistentModelIndex> changed;
    for (TNodeId p : parents) changed.append(QPersistentModelIndex(IndexOf(p)));
    emit layoutAboutToBeChanged(changed, QAbstractItemModel::VerticalSortHint);
    // Read after layoutAboutToBeChanged, since views may create persistent indexes while handling
    // that signal.
    const QModelIndexList before = persistentIndexList();
    for (TNodeId p : parents) FRows->SortChildrenOf(p);
    QModelIndexList after;
    after.reserve(before.size());
    // Each old index is mapped to its node and back to the node's new row: if a node moves from
    // row 0 to row 2, its selection follows it there.
    for (const QModelIndex& i : before) after.append(IndexOf(NodeOf(i), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged(changed, QAbstractItemModel::VerticalSortHint);
}

void TFolderTreeModel::ShowChanges(TTreeChanges changes) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    FRows->SetChanges(std::move(changes));
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        const TNodeId node = NodeOf(i);
        // A node that is no longer shown gets an invalid index, so nothing keeps pointing at a row
        // that is gone.
        after.append(FRows->Shown(node) ? IndexOf(node, i.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TFolderTreeModel::SortTree(const TTreeViewState& view) {
    if (!HasTree()) return;
    std::vector<TNodeId> stale;
    CollectStale(kTopNode, view, stale);
    SortChildren(stale);
}

void TFolderTreeModel::HeaderClick(int column, const TTreeViewState& view) {
    if (column < 0 || column >= kTreeColumnCount) return;
    FRows->ClickColumn(column);
    SortTree(view);
}

void TFolderTreeModel::OnExpanded(const QModelIndex& index, const TTreeViewState& view) {
    const TNodeId node = NodeOf(index);
    if (node == kNoNode) return;
    // Has to come before CollectStale, which skips a node whose ChildrenMade is not set.
    FRows->ChildCount(node);
    std::vector<TNodeId> stale;
    // The view must already report this row as expanded, or CollectStale returns nothing for it.
    CollectStale(node, view, stale);
    SortChildren(stale);
}

}  // namespace dorvale
