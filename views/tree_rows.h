// TTreeRows: the folder tree of one scan as rows, without Qt: nodes, lazy children,
// file-group rows, sort keys and shares. The tree model, the treemap and the file list read it.
//
// Call order: Fill (after the scanner's SortTreeSizeOrder) -> ChildCount / Child / Sort* as
// rows are needed -> Clear before the scanner is freed. Children exist once something asks for
// them. The file table must stay in tree order while rows exist: rows keep table positions.
// A row shows its record as it is now, so marks set on records later (Deleted) show at once.
// One thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "node_data.h"
#include "ntfs_files.h"
#include "tree_changes.h"
#include "size_measure.h"

namespace dorvale {

// A file-group row's private record: its folder's record with the folder's direct totals.
struct TFileGroup {
    std::unique_ptr<TMFT_RECORD> Copy;
    TMFT_RECORD* Folder = nullptr;
    TNodeId Node = kNoNode;
    uint32_t FirstFile = 0;  // file-table range of the grouped files
    uint32_t EndFile = 0;
    double FilesDate = 0;    // newest ModifiedDate of the grouped files
};

class TTreeRows {
public:
    static constexpr int kGroupThreshold = 3;  // more direct files than this get a file-group row

    TTreeRows();

    // Builds the top row from a scan whose file list is in tree order. False when the scan has
    // no root folder (record 5): there are no rows then. Rows of the same scan passed as
    // `sameScan` lend their subtree ends instead of a pass over the table, which then keeps
    // its entries' removal marks.
    bool Fill(const TNTFS_FILES* scan, const TTreeRows* sameScan = nullptr);
    // Frees every row and file-group copy.
    void Clear();
    bool HasTree() const { return !FNodes.empty(); }
    bool EverBuilt() const { return FEverBuilt; }
    const TNTFS_FILES* Scan() const { return FScan; }
    TMFT_RECORD* RootRecord() const { return FRoot; }

    // Sort state: the column and direction siblings are put in by SortChildrenOf.
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDescending; }
    void SetSortState(int column, bool descending);
    // Header click rule: same column flips; a new column starts ascending for Folder and
    // Attributes, descending otherwise.
    void ClickColumn(int column);
    // The node's children are made and already in the current sort order.
    bool ChildrenInOrder(TNodeId node) const;
    void SortChildrenOf(TNodeId node);
    // Positive when row a sorts after row b in ascending order of `column`.
    int CompareRows(TNodeId a, TNodeId b, int column) const;

    const TNodeData& Node(TNodeId node) const { return FNodes[node]; }
    size_t NodeCount() const { return FNodes.size(); }
    // Memory of the rows made so far: row data, child tables, subtree ends, file-group copies
    // and removed entries' copies.
    size_t RowMemoryBytes() const;
    TRowKind Kind(TNodeId node) const;
    TMFT_RECORD* BasisRec(TNodeId node) const;
    double RowDate(TNodeId node) const;  // FilesDate of a file-group row, else ModifiedDate
    float Share(TNodeId node) const;
    uint64_t RowSize(TNodeId node) const;
    uint64_t RowAllocSize(TNodeId node) const;
    // The changes against a compared scan (TreeChangesOf), until the rows are cleared or
    // others are set. Entries the compared scan alone had become rows of their own, struck
    // through (their records are copies marked Deleted, so nothing counts or acts on them),
    // among the children of their old folder's place; rows of an earlier comparison leave
    // their parents' children (Shown is false for them). The compared scan's table must
    // outlive the changes. Sorting by the changes must follow (SortChildrenOf the expanded rows).
    void SetChanges(TTreeChanges changes);
    bool Compared() const { return FChanges.Compared; }
    // Signed; a file-group row's is the sum of its files'.
    int64_t RowChange(TNodeId node) const;
    bool RowAdded(TNodeId node) const;
    bool RowRemoved(TNodeId node) const { return FNodes[node].IsRemoved; }
    bool Shown(TNodeId node) const;
    // The row's change in percent of the changes of it and its siblings taken without their
    // signs, negative for a shrink: siblings that grew and shrank never reach past 100 together.
    float ChangeShare(TNodeId node) const;
    // Shares and the order by Percent and Size follow the measure; sorting must follow (SortChildrenOf).
    void SetMeasure(TSizeMeasure measure);
    TSizeMeasure Measure() const { return FMeasure; }
    uint64_t RowMeasure(TNodeId node) const { return MeasuredSize(*FNodes[node].Rec, FMeasure); }
    // Each changed entry of the current scan by its record (none without a comparison).
    const TEntryChanges& Changes() const { return FChanges.Current; }
    // Children in sibling order, made on first use.
    uint32_t ChildCount(TNodeId node) const;
    TNodeId Child(TNodeId node, uint32_t k) const;
    bool MayHaveChildren(TNodeId node) const;
    // Tree order: an ancestor before its descendants, siblings by position.
    bool Before(TNodeId a, TNodeId b) const;
    std::u16string FullPath(TNodeId node) const;

    // File-group rows in creation order (FileNodes / FileNodesTree).
    const std::vector<TFileGroup>& FileGroups() const { return FGroups; }
    // After removals were recounted: each file-group copy takes its folder's direct totals
    // and its Deleted mark again, as when it was made.
    void RefreshFileGroups();

private:
    void ReleaseRows();
    void MarkSubtrees(uint32_t rootIndex);
    void MakeChildren(TNodeId node) const;
    void AddFolderChildren(TNodeId node) const;
    void AddFileGroupChildren(TNodeId node) const;
    TNodeId AddRow(TNodeId parent, TMFT_RECORD* rec, uint32_t source) const;
    TNodeId AddFileGroup(TNodeId parent, uint32_t firstFile, uint32_t endFile) const;
    void AddRemovedChildren(TNodeId node) const;
    std::unordered_map<std::u16string_view, const TMFT_RECORD*> MarkedRemovedIn(TNodeId node) const;
    int64_t ChangeOf(const TMFT_RECORD* rec) const;
    const TMFT_RECORD* RemovedKey(TNodeId node) const;
    void ShowRemovedUnder(TNodeId node);
    uint64_t ChildChangeSum(TNodeId node) const;
    uint8_t CurrentSortKey() const;

    const TNTFS_FILES* FScan = nullptr;
    TMFT_RECORD* FRoot = nullptr;
    bool FEverBuilt = false;
    TTreeChanges FChanges;
    TSizeMeasure FMeasure = TSizeMeasure::Size;
    int FSortColumn;
    bool FSortDescending;
    // Rows and child ids grow as folders are opened; mutable because readers ask through const calls.
    mutable std::vector<TNodeData> FNodes;
    mutable std::vector<TNodeId> FChildIds;
    mutable std::vector<TFileGroup> FGroups;
    // The removed entries' rows: a copy of each record, marked Deleted; an earlier
    // comparison's rows keep theirs, emptied, so nothing reaches its table through them.
    struct TRemovedRow {
        std::unique_ptr<TMFT_RECORD> Copy;
        const TMFT_RECORD* Entry = nullptr;  // null once an earlier comparison's
        int64_t Change = 0;
    };
    mutable std::vector<TRemovedRow> FRemovedRows;
    // Entries marked removed since the scan that a compared scan had: their changes, taken
    // from the removed entries the rows then need not show again.
    mutable std::unordered_map<const TMFT_RECORD*, int64_t> FMarkedChanges;
    mutable std::unordered_map<TNodeId, uint64_t> FChangeSums;
    mutable std::unordered_map<TNodeId, int64_t> FGroupChanges;
    size_t FLiveRowLimit = 0;
    // Per file-table entry of a folder with children: one past the last entry of its subtree.
    // Never changed once made, so rows of one scan share it across threads.
    std::shared_ptr<const std::vector<uint32_t>> FSubtreeEnd;
    const std::vector<uint32_t>& SubtreeEnds() const;
};

}  // namespace dorvale
