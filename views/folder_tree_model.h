// TFolderTreeModel: the rows of TTreeRows as a Qt item model for the tree view.
//
// Call order: FillTree (after the scanner's SortTreeSizeOrder) -> the view expands TopIndex ->
// SortTree -> OnExpanded / HeaderClick as the user works -> Clear before the scanner is freed.
// The model adds indexes, cell data and layout signals; the rows themselves and their order
// live in Rows(). Row texts are formatted only in data(). UI thread only.
#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <vector>

#include "format_context.h"
#include "tree_rows.h"

namespace dorvale {

// What the model needs to know about the view that shows it.
class TTreeViewState {
public:
    virtual ~TTreeViewState() = default;
    virtual bool IsExpanded(const QModelIndex& index) const = 0;
};

struct TSelectedItem {
    QString Path;
    TNodeId Node = kNoNode;
};

struct TSelectOptions {
    bool ParentFolders = false;   // a file stands for its folder; repeated folders are dropped
    bool SkipNested = false;      // rows below an already listed row are left out
    bool KeepFilesNodes = false;  // a file-group row stays one entry instead of its files
};

class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr const char* kNoRootMessage = "未找到 MFT 根!";

    explicit TFolderTreeModel(QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    const TTreeRows& Rows() const { return *FRows; }
    TTreeRows& Rows() { return *FRows; }

    // Builds the tree from a scan whose file list is in tree order. False when the scan has no
    // root folder (record 5): the tree stays empty and the caller shows kNoRootMessage.
    bool FillTree(const TNTFS_FILES* scan);
    // Shows rows their owner filled (the scan result's), keeping the sort state; the owner
    // keeps them until Clear.
    void ShowRows(TTreeRows& rows);
    // Empties the tree and frees the own rows' file-group copies; call before freeing the
    // scanner or the shown rows.
    void Clear();
    bool HasTree() const { return FRows->HasTree(); }
    bool EverBuilt() const { return FRows->EverBuilt(); }
    const TNTFS_FILES* Scan() const { return FRows->Scan(); }
    TMFT_RECORD* RootRecord() const { return FRows->RootRecord(); }

    void SetFormat(const TFormatContext& format) { FFormat = format; }
    void SetDisplayUnit(TDisplayUnit unit) { FFormat.Unit = unit; }
    const TFormatContext& Format() const { return FFormat; }

    // Shows the changes against a compared scan (TTreeRows::SetChanges) as one layout change:
    // rows stay expanded and selected, the rows of an earlier comparison's removed entries go.
    // SortTree should follow.
    void ShowChanges(TTreeChanges changes);

    // Sort state; SetSortState restores it (from the settings) without sorting.
    int SortColumn() const { return FRows->SortColumn(); }
    Qt::SortOrder SortOrder() const;
    void SetSortState(int column, Qt::SortOrder order);
    // Sorts the children of every expanded folder by the sort state.
    void SortTree(const TTreeViewState& view);
    // TTreeRows::ClickColumn, then SortTree.
    void HeaderClick(int column, const TTreeViewState& view);
    // Call from QTreeView::expanded: sorts the row's children (and any expanded rows below it)
    // when they are not yet in the current order.
    void OnExpanded(const QModelIndex& index, const TTreeViewState& view);

    // Rows.
    QModelIndex TopIndex() const;
    QModelIndex IndexOf(TNodeId node, int column = 0) const;
    TNodeId NodeOf(const QModelIndex& index) const;
    const TNodeData& Node(TNodeId node) const { return FRows->Node(node); }
    size_t NodeCount() const { return FRows->NodeCount(); }
    size_t RowMemoryBytes() const { return FRows->RowMemoryBytes(); }
    TRowKind Kind(TNodeId node) const { return FRows->Kind(node); }
    uint32_t ChildCount(TNodeId node) const { return FRows->ChildCount(node); }
    TNodeId Child(TNodeId node, uint32_t k) const { return FRows->Child(node, k); }

    QString FullPath(TNodeId node) const;
    // The sbTree hover text: full path of the row's record (a file-group row: its folder's).
    QString HotPathText(const QModelIndex& index) const;
    QString CellText(TNodeId node, int column) const;

    // The selected rows (any column) as paths, in tree order, with the options' rules.
    std::vector<TSelectedItem> GetSelectedItems(const QModelIndexList& selected,
                                                const TSelectOptions& options) const;

    // QAbstractItemModel. headerData shows the column's key (TreeColumnKey) through the
    // format's lookup.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void CollectStale(TNodeId node, const TTreeViewState& view, std::vector<TNodeId>& out) const;
    void SortChildren(const std::vector<TNodeId>& parents);
    QString ChangeText(TNodeId node) const;
    QVariant CellFont(TNodeId node) const;
    QVariant CellColour(TNodeId node, int column) const;
    QVariant CellIcon(TNodeId node) const;

    void ShowOwnRows();

    TTreeRows FOwnRows;
    TTreeRows* FRows = &FOwnRows;  // the own rows, or rows an owner filled (ShowRows)
    TFormatContext FFormat;
};

}  // namespace dorvale
