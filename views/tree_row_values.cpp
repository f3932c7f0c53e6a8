// What a row stands for: its kind, sizes, share, date, path and place in tree order.
#include "tree_column_ids.h"
#include "tree_rows.h"

namespace dorvale {

// An estimate from element counts, not capacities; each file group and removed row is charged one
// extra TMFT_RECORD.
size_t TTreeRows::RowMemoryBytes() const {
    return FNodes.size() * sizeof(TNodeData) + FChildIds.size() * sizeof(TNodeId) + SubtreeEnds().size() * sizeof(uint32_t) +
           FGroups.size() * (sizeof(TFileGroup) + sizeof(TMFT_RECORD)) +
           FRemovedRows.size() * (sizeof(TRemovedRow) + sizeof(TMFT_RECORD));
}

TRowKind TTreeRows::Kind(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    // The group flag is tested before the record, so a file group is never classed by what its
    // record says.
    if (d.IsFilesNode) return TRowKind::FileGroup;
    if (node == kTopNode) return TRowKind::Top;
    return d.Rec->IsFolder() ? TRowKind::Folder : TRowKind::File;
}

TMFT_RECORD* TTreeRows::BasisRec(TNodeId node) const {
    const TNodeId p = FNodes[node].Parent;
    return p == kNoNode ? nullptr : FNodes[p].Rec;
}

double TTreeRows::RowDate(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    // For a group node, Source is an index into FGroups.
    return d.IsFilesNode ? FGroups[d.Source].FilesDate : d.Rec->ModifiedDate;
}

uint64_t TTreeRows::RowSize(TNodeId node) const { return MeasuredSize(*FNodes[node].Rec, TSizeMeasure::Size); }

uint64_t TTreeRows::RowAllocSize(TNodeId node) const {
    return MeasuredSize(*FNodes[node].Rec, TSizeMeasure::Allocation);
}

void TTreeRows::SetMeasure(TSizeMeasure measure) {
    if (measure == FMeasure) return;
    FMeasure = measure;
    // Only under these two sort columns are the stored keys reset; keys for other columns stay. No
    // row is moved here.
    if (FSortColumn == kColPercent || FSortColumn == kColSize)
        for (TNodeData& d : FNodes) d.SortKey = 0;
}

float TTreeRows::Share(TNodeId node) const {
    if (FNodes[node].Rec->Deleted) return 0;
    const TMFT_RECORD* basis = BasisRec(node);
    // The top row has no parent and is measured against the root. A row of 25 under a whole of 200
    // gives 12.5; the casts keep the division from truncating to 0.
    if (!basis) basis = FRoot;
    if (!basis) return 0;
    const uint64_t whole = FMeasure == TSizeMeasure::Allocation ? basis->SubFoldersTotSizeAlloc : basis->SubFoldersTotSize;
    if (whole == 0) return 0;
    return static_cast<float>(static_cast<double>(RowMeasure(node)) / static_cast<double>(whole) * 100.0);
}

// A removed entry's path is its old name in the place its row shows it.
std::u16string TTreeRows::FullPath(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    if (!d.IsRemoved) return FScan->GetFullPath(d.Rec);
    // Recursion climbs through removed folders until it meets a row of the current scan, whose
    // path the scan supplies.
    std::u16string path = FullPath(d.Parent);
    const char16_t separator = FScan->PathSeparator();
    // A parent path such as "C:\" already ends in the separator and must not get a second one.
    if (path.empty() || path.back() != separator) path.push_back(separator);
    if (d.Rec->Filename) path.append(d.Rec->Filename, d.Rec->FilenameLen);
    return path;
}

// A strict order without a full walk of the tree: the deeper node climbs until both are at one
// level, then both climb together until they share a parent, where Row decides.
bool TTreeRows::Before(TNodeId a, TNodeId b) const {
    if (a == b) return false;
    TNodeId x = a, y = b;
    while (FNodes[x].Level > FNodes[y].Level) x = FNodes[x].Parent;
    while (FNodes[y].Level > FNodes[x].Level) y = FNodes[y].Parent;
    // One node is the other's ancestor and comes first: with a at level 4 below b at level 2, 4 <
    // 2 is false, so b precedes.
    if (x == y) return FNodes[a].Level < FNodes[b].Level;
    while (FNodes[x].Parent != FNodes[y].Parent) {
        x = FNodes[x].Parent;
        y = FNodes[y].Parent;
    }
    return FNodes[x].Row < FNodes[y].Row;
}

}  // namespace dorvale
