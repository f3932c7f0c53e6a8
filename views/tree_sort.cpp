// Sibling order: the column comparisons, sorting opened folders, header clicks.
#include <algorithm>

#include "folder_tree_model.h"
#include "tree_columns.h"
#include "upcase.h"

namespace dorvale {

namespace {

uint64_t Count(int32_t n) { return static_cast<uint32_t>(n); }

uint64_t ColumnValue(const TMFT_RECORD& r, int column) {
    switch (column) {
        case kColFiles: return Count(r.SubFoldersNumFiles);
        case kColAttributes: return r.DOSAttrib;
        case kColFolders: return Count(r.SubFoldersNumDirs);
        case kColItems:  // a 32-bit sum, as the counts are
            return static_cast<uint32_t>(static_cast<uint32_t>(r.SubFoldersNumDirs) +
                                         static_cast<uint32_t>(r.SubFoldersNumFiles));
        case kColAllocated: return r.SubFoldersTotSizeAlloc;
        default: return r.SubFoldersTotSize;  // Percent and Size sort by size
    }
}

template <typename T>
int Order(T a, T b) {
    return a == b ? 0 : (a > b ? 1 : -1);
}

}  // namespace

int TFolderTreeModel::CompareRows(TNodeId a, TNodeId b, int column) const {
    const TNodeData& x = FNodes[a];
    const TNodeData& y = FNodes[b];
    if (column == kColFolder) {
        if (x.IsFilesNode) return 1;
        if (y.IsFilesNode) return -1;
        return CompareNames(x.Rec->Filename, y.Rec->Filename);
    }
    const int byValue = column == kColModified
                            ? Order(RowDate(a), RowDate(b))
                            : Order(ColumnValue(*x.Rec, column), ColumnValue(*y.Rec, column));
    return byValue != 0 ? byValue : CompareNames(x.Rec->Filename, y.Rec->Filename);
}

// 0 stands for the order in which the rows were made.
uint8_t TFolderTreeModel::CurrentSortKey() const {
    return static_cast<uint8_t>(1 + FSortColumn * 2 + (FSortOrder == Qt::DescendingOrder ? 1 : 0));
}

void TFolderTreeModel::SortChildrenOf(TNodeId node) {
    TNodeData& d = FNodes[node];
    const auto first = FChildIds.begin() + d.FirstChild;
    const auto last = first + d.ChildCount;
    const int column = FSortColumn;
    if (FSortOrder == Qt::AscendingOrder)
        std::stable_sort(first, last, [&](TNodeId a, TNodeId b) { return CompareRows(a, b, column) < 0; });
    else
        std::stable_sort(first, last, [&](TNodeId a, TNodeId b) { return CompareRows(a, b, column) > 0; });
    for (uint32_t k = 0; k < d.ChildCount; ++k) FNodes[FChildIds[d.FirstChild + k]].Row = k;
    d.SortKey = CurrentSortKey();
}

// Expanded rows whose children are not in the current order, from `node` down through
// expanded rows only.
void TFolderTreeModel::CollectStale(TNodeId node, const TTreeViewState& view,
                                    std::vector<TNodeId>& out) const {
    std::vector<TNodeId> pending{node};
    while (!pending.empty()) {
        const TNodeData& d = FNodes[pending.back()];
        const TNodeId id = pending.back();
        pending.pop_back();
        if (!d.ChildrenMade || d.ChildCount == 0 || !view.IsExpanded(IndexOf(id))) continue;
        if (d.SortKey != CurrentSortKey()) out.push_back(id);
        for (uint32_t k = 0; k < d.ChildCount; ++k) pending.push_back(FChildIds[d.FirstChild + k]);
    }
}

void TFolderTreeModel::SortChildren(const std::vector<TNodeId>& parents) {
    if (parents.empty()) return;
    QList<QPersistentModelIndex> changed;
    for (TNodeId p : parents) changed.append(QPersistentModelIndex(IndexOf(p)));
    emit layoutAboutToBeChanged(changed, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    for (TNodeId p : parents) SortChildrenOf(p);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) after.append(IndexOf(NodeOf(i), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged(changed, QAbstractItemModel::VerticalSortHint);
}

void TFolderTreeModel::SortTree(const TTreeViewState& view) {
    if (!HasTree()) return;
    std::vector<TNodeId> stale;
    CollectStale(kTopNode, view, stale);
    SortChildren(stale);
}

void TFolderTreeModel::HeaderClick(int column, const TTreeViewState& view) {
    if (column < 0 || column >= kTreeColumnCount) return;
    if (column == FSortColumn) {
        FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        FSortColumn = column;
        FSortOrder = column == kColFolder || column == kColAttributes ? Qt::AscendingOrder
                                                                      : Qt::DescendingOrder;
    }
    SortTree(view);
}

void TFolderTreeModel::OnExpanded(const QModelIndex& index, const TTreeViewState& view) {
    const TNodeId node = NodeOf(index);
    if (node == kNoNode) return;
    ChildCount(node);
    std::vector<TNodeId> stale;
    CollectStale(node, view, stale);
    SortChildren(stale);
}

}  // namespace dorvale
