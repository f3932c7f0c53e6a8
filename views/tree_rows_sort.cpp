// Sibling order: the column comparisons and sorting one folder's children.
#include <algorithm>

#include "tree_column_ids.h"
#include "tree_rows.h"
#include "upcase.h"

namespace dorvale {

namespace {

// What one row is compared by, gathered once so that sorting a large folder runs over
// contiguous keys instead of chasing rows, records and names.
struct TSortKey {
    uint64_t Value = 0;
    double Date = 0;
    uint64_t NamePrefix = 0;  // first four folded code units, when they decide like CompareNames
    const char16_t* Name = nullptr;
    TNodeId Id = kNoNode;
    bool Group = false;
    bool PrefixValid = false;
};

uint64_t Count(int32_t n) { return static_cast<uint32_t>(n); }

uint64_t ColumnValue(const TMFT_RECORD& r, int column, TSizeMeasure measure) {
    switch (column) {
        case kColFiles: return Count(r.SubFoldersNumFiles);
        case kColAttributes: return r.DOSAttrib;
        case kColFolders: return Count(r.SubFoldersNumDirs);
        case kColItems: return Count(r.SubFoldersNumDirs) + Count(r.SubFoldersNumFiles);
        case kColAllocated: return r.SubFoldersTotSizeAlloc;
        // Percent and Size rank by the measure: on the disk, a sparse file is not large.
        default: return measure == TSizeMeasure::Allocation ? r.SubFoldersTotSizeAlloc : r.SubFoldersTotSize;
    }
}

template <typename T>
int Order(T a, T b) {
    return a == b ? 0 : (a > b ? 1 : -1);
}

void SetNamePrefix(TSortKey& k) {
    if (!k.Name || UpcaseTable[0] != 0) return;
    uint64_t prefix = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        uint16_t unit = 0;
        if (!ended && k.Name[i] == 0) ended = true;
        if (!ended) {
            unit = UpcaseTable[static_cast<uint16_t>(k.Name[i])];
            if (unit == 0) return;  // a name folding to the terminator: leave it to CompareNames
        }
        prefix = prefix << 16 | unit;
    }
    k.NamePrefix = prefix;
    k.PrefixValid = true;
}

int CompareNameKeys(const TSortKey& a, const TSortKey& b) {
    if (a.PrefixValid && b.PrefixValid && a.NamePrefix != b.NamePrefix)
        return a.NamePrefix > b.NamePrefix ? 1 : -1;
    return CompareNames(a.Name, b.Name);
}

int CompareKeys(const TSortKey& a, const TSortKey& b, int column) {
    if (column == kColFolder) {
        if (a.Group) return 1;
        if (b.Group) return -1;
        return CompareNameKeys(a, b);
    }
    const int byValue = column == kColModified ? Order(a.Date, b.Date) : Order(a.Value, b.Value);
    return byValue != 0 ? byValue : CompareNameKeys(a, b);
}

TSortKey SortKeyOf(const TTreeRows& rows, TNodeId node, int column) {
    const TNodeData& d = rows.Node(node);
    TSortKey k;
    k.Id = node;
    k.Group = d.IsFilesNode;
    k.Name = d.Rec->Filename;
    if (column == kColModified) k.Date = rows.RowDate(node);
    // The sign bit flipped keeps signed changes in order as unsigned values.
    else if (column == kColChange) k.Value = static_cast<uint64_t>(rows.RowChange(node)) ^ (uint64_t{1} << 63);
    else if (column != kColFolder) k.Value = ColumnValue(*d.Rec, column, rows.Measure());
    SetNamePrefix(k);
    return k;
}

}  // namespace

int TTreeRows::CompareRows(TNodeId a, TNodeId b, int column) const {
    return CompareKeys(SortKeyOf(*this, a, column), SortKeyOf(*this, b, column), column);
}

// 0 stands for the order in which the rows were made.
uint8_t TTreeRows::CurrentSortKey() const {
    return static_cast<uint8_t>(1 + FSortColumn * 2 + (FSortDescending ? 1 : 0));
}

bool TTreeRows::ChildrenInOrder(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    return d.ChildrenMade && d.SortKey == CurrentSortKey();
}

void TTreeRows::SortChildrenOf(TNodeId node) {
    MakeChildren(node);
    TNodeData& d = FNodes[node];
    const int column = FSortColumn;
    std::vector<TSortKey> keys;
    keys.reserve(d.ChildCount);
    for (uint32_t k = 0; k < d.ChildCount; ++k)
        keys.push_back(SortKeyOf(*this, FChildIds[d.FirstChild + k], column));
    if (FSortDescending)
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const TSortKey& a, const TSortKey& b) { return CompareKeys(a, b, column) > 0; });
    else
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const TSortKey& a, const TSortKey& b) { return CompareKeys(a, b, column) < 0; });
    for (uint32_t k = 0; k < d.ChildCount; ++k) {
        FChildIds[d.FirstChild + k] = keys[k].Id;
        FNodes[keys[k].Id].Row = k;
    }
    d.SortKey = CurrentSortKey();
}

}  // namespace dorvale
