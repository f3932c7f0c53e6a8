// TFolderTreeModel: the folder tree of one scan as a Qt item model.
//
// Call order: FillTree (after the scanner's SortTreeSizeOrder) -> the view expands TopIndex ->
// SortTree -> OnExpanded / HeaderClick as the user works -> Clear before the scanner is freed.
// Rows are created lazily: a folder's children exist once something asks for them (rowCount,
// index, ChildCount); row texts are formatted only in data(). UI thread only.
#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "format_context.h"
#include "node_data.h"
#include "ntfs_files.h"

namespace dorvale {

struct TSortKey;

// What the model needs to know about the view that shows it.
class TTreeViewState {
public:
    virtual ~TTreeViewState() = default;
    virtual bool IsExpanded(const QModelIndex& index) const = 0;
};

// A file-group row's private record: its folder's record with the folder's direct totals.
struct TFileGroup {
    std::unique_ptr<TMFT_RECORD> Copy;
    TMFT_RECORD* Folder = nullptr;
    TNodeId Node = kNoNode;
    uint32_t FirstFile = 0;  // file-table range of the grouped files
    uint32_t EndFile = 0;
    double FilesDate = 0;    // newest ModifiedDate of the grouped files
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
    static constexpr int kGroupThreshold = 3;  // more direct files than this get a file-group row

    explicit TFolderTreeModel(QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    // Builds the tree from a scan whose file list is in tree order. False when the scan has no
    // root folder (record 5): the tree stays empty and the caller shows kNoRootMessage.
    bool FillTree(const TNTFS_FILES* scan);
    // Empties the tree and frees every file-group copy; call before freeing the scanner.
    void Clear();
    bool HasTree() const { return !FNodes.empty(); }
    bool EverBuilt() const { return FEverBuilt; }
    const TNTFS_FILES* Scan() const { return FScan; }
    TMFT_RECORD* RootRecord() const { return FRoot; }

    void SetFormat(const TFormatContext& format) { FFormat = format; }
    void SetDisplayUnit(TDisplayUnit unit) { FFormat.Unit = unit; }
    const TFormatContext& Format() const { return FFormat; }

    // Sort state; SetSortState restores it (from the settings) without sorting.
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }
    void SetSortState(int column, Qt::SortOrder order);
    // Sorts the children of every expanded folder by the sort state.
    void SortTree(const TTreeViewState& view);
    // Header click rule: same column flips; a new column starts ascending for Folder and
    // Attributes, descending otherwise. Then SortTree.
    void HeaderClick(int column, const TTreeViewState& view);
    // Call from QTreeView::expanded: sorts the row's children (and any expanded rows below it)
    // when they are not yet in the current order.
    void OnExpanded(const QModelIndex& index, const TTreeViewState& view);
    // Positive when row a sorts after row b in ascending order of `column`.
    int CompareRows(TNodeId a, TNodeId b, int column) const;

    // Rows.
    QModelIndex TopIndex() const;
    QModelIndex IndexOf(TNodeId node, int column = 0) const;
    TNodeId NodeOf(const QModelIndex& index) const;
    const TNodeData& Node(TNodeId node) const { return FNodes[node]; }
    size_t NodeCount() const { return FNodes.size(); }
    // Memory of the rows made so far: row data, child tables, subtree ends, file-group copies.
    size_t RowMemoryBytes() const;
    TRowKind Kind(TNodeId node) const;
    TMFT_RECORD* BasisRec(TNodeId node) const;
    double RowDate(TNodeId node) const;  // FilesDate of a file-group row, else ModifiedDate
    float Share(TNodeId node) const;
    uint64_t RowSize(TNodeId node) const;
    uint64_t RowAllocSize(TNodeId node) const;
    // Children in sibling order, materialised on first use.
    uint32_t ChildCount(TNodeId node) const;
    TNodeId Child(TNodeId node, uint32_t k) const;
    bool MayHaveChildren(TNodeId node) const;
    TMapRect& EnsureMapRect(TNodeId node);

    QString FullPath(TNodeId node) const;
    // The sbTree hover text: full path of the row's record (a file-group row: its folder's).
    QString HotPathText(const QModelIndex& index) const;
    QString CellText(TNodeId node, int column) const;

    // File-group rows in creation order (FileNodes / FileNodesTree).
    const std::vector<TFileGroup>& FileGroups() const { return FGroups; }

    // The selected rows (any column) as paths, in tree order, with the options' rules.
    std::vector<TSelectedItem> GetSelectedItems(const QModelIndexList& selected,
                                                const TSelectOptions& options) const;

    // QAbstractItemModel.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void ReleaseRows();
    void MakeChildren(TNodeId node) const;
    void AddFolderChildren(TNodeId node) const;
    void AddFileGroupChildren(TNodeId node) const;
    TNodeId AddRow(TNodeId parent, TMFT_RECORD* rec, uint32_t source) const;
    TNodeId AddFileGroup(TNodeId parent, uint32_t firstFile, uint32_t endFile) const;
    void MarkSubtrees(uint32_t rootIndex);
    uint8_t CurrentSortKey() const;
    TSortKey SortKeyOf(TNodeId node, int column) const;
    void CollectStale(TNodeId node, const TTreeViewState& view, std::vector<TNodeId>& out) const;
    void SortChildren(const std::vector<TNodeId>& parents);
    void SortChildrenOf(TNodeId node);
    QVariant CellColour(TNodeId node, int column) const;
    QVariant CellIcon(TNodeId node) const;

    const TNTFS_FILES* FScan = nullptr;
    TMFT_RECORD* FRoot = nullptr;
    bool FEverBuilt = false;
    TFormatContext FFormat;
    int FSortColumn;
    Qt::SortOrder FSortOrder;
    // Rows and child ids grow as folders are opened; mutable because Qt asks through const calls.
    mutable std::vector<TNodeData> FNodes;
    mutable std::vector<TNodeId> FChildIds;
    mutable std::vector<TFileGroup> FGroups;
    // Per file-table entry of a folder with children: one past the last entry of its subtree.
    std::vector<uint32_t> FSubtreeEnd;
};

}  // namespace dorvale
