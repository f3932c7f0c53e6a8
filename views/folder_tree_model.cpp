// The item-model side of the rows: indexes, parents, counts, flags.
#include "folder_tree_model.h"

#include "tree_column_ids.h"

namespace dorvale {

TFolderTreeModel::TFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TFolderTreeModel::~TFolderTreeModel() = default;

// The reset brackets the fill even when it fails, so views drop their old indexes either way.
// Switching to the own rows first keeps Fill from writing into rows an owner lent.
bool TFolderTreeModel::FillTree(const TNTFS_FILES* scan) {
    beginResetModel();
    ShowOwnRows();
    const bool filled = FRows->Fill(scan);
    endResetModel();
    return filled;
}

// ShowOwnRows runs first to bring the sort state of the rows shown so far into FOwnRows, from
// where it passes to the new rows; setting FRows earlier would lose it.
void TFolderTreeModel::ShowRows(TTreeRows& rows) {
    beginResetModel();
    ShowOwnRows();
    FOwnRows.Clear();
    rows.SetSortState(FOwnRows.SortColumn(), FOwnRows.SortDescending());
    FRows = &rows;
    endResetModel();
}

void TFolderTreeModel::Clear() {
    beginResetModel();
    // Moves off an owner's rows before clearing, so that only the model's own are emptied.
    ShowOwnRows();
    FRows->Clear();
    endResetModel();
}

// Callers run this inside a model reset, since the switch changes which rows the indexes stand
// for.
void TFolderTreeModel::ShowOwnRows() {
    if (FRows == &FOwnRows) return;
    FOwnRows.SetSortState(FRows->SortColumn(), FRows->SortDescending());
    FRows = &FOwnRows;
}

QString TFolderTreeModel::FullPath(TNodeId node) const { return QString::fromStdU16String(FRows->FullPath(node)); }

QString TFolderTreeModel::HotPathText(const QModelIndex& index) const {
    const TNodeId node = NodeOf(index);
    return node == kNoNode ? QString() : FullPath(node);
}

QModelIndex TFolderTreeModel::TopIndex() const { return HasTree() ? createIndex(0, 0, quintptr(kTopNode)) : QModelIndex(); }

QModelIndex TFolderTreeModel::IndexOf(TNodeId node, int column) const {
    // kNoNode, being the largest id, fails this test too.
    if (node >= FRows->NodeCount()) return {};
    // The row must agree with the one index() uses, because Qt compares indexes by row and column
    // as well as by id.
    return createIndex(static_cast<int>(FRows->Node(node).Row), column, quintptr(node));
}

TNodeId TFolderTreeModel::NodeOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return kNoNode;
    const quintptr id = index.internalId();
    // Compared at full width before narrowing; an id past the current rows gives kNoNode.
    return id < FRows->NodeCount() ? static_cast<TNodeId>(id) : kNoNode;
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!HasTree() || row < 0 || column < 0 || column >= kTreeColumnCount) return {};
    // The invisible root has a single child, the top row.
    if (!parent.isValid()) return row == 0 ? createIndex(0, column, quintptr(kTopNode)) : QModelIndex();
    const TNodeId p = NodeOf(parent);
    if (p == kNoNode || static_cast<uint32_t>(row) >= FRows->ChildCount(p)) return {};
    return createIndex(row, column, quintptr(FRows->Child(p, static_cast<uint32_t>(row))));
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
    const TNodeId node = NodeOf(child);
    if (node == kNoNode || FRows->Node(node).Parent == kNoNode) return {};
    // Parents are given in column 0, the only column for which rowCount and hasChildren report
    // children.
    return IndexOf(FRows->Node(node).Parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return HasTree() ? 1 : 0;
    if (parent.column() != 0) return 0;
    const TNodeId p = NodeOf(parent);
    return p == kNoNode ? 0 : static_cast<int>(FRows->ChildCount(p));
}

int TFolderTreeModel::columnCount(const QModelIndex&) const { return kTreeColumnCount; }

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return HasTree();
    if (parent.column() != 0) return false;
    const TNodeId p = NodeOf(parent);
    return p != kNoNode && FRows->MayHaveChildren(p);
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
    const TNodeId node = NodeOf(index);
    if (node == kNoNode) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // File-group rows go without this flag, as they have files below them.
    if (Kind(node) == TRowKind::File) f |= Qt::ItemNeverHasChildren;
    return f;
}

}  // namespace dorvale
