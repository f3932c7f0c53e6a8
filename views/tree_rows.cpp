// Building the rows: the one pass over the sorted table, lazy children, row accessors.
#include "tree_rows.h"

#include <algorithm>

#include "tree_column_ids.h"

namespace dorvale {

namespace {

constexpr uint64_t kRootRecNo = 5;

// A file-group row counts only its folder's own files; it holds no folders.
void TakeDirectTotals(TMFT_RECORD& c, const TMFT_RECORD& f) {
    c.SubFoldersNumFiles = f.ThisFolderNumFiles;
    c.SubFoldersNumDirs = 0;
    c.SubFoldersTotSize = f.ThisFolderTotSize;
    c.SubFoldersTotSizeAlloc = f.ThisFolderTotSizeAlloc;
}

// The folder's record with its direct totals in place of the subtree totals. A copy made after
// its folder was removed is removed too: the record, not the fill, says what is there.
std::unique_ptr<TMFT_RECORD> MakeGroupCopy(const TMFT_RECORD& f) {
    auto c = std::make_unique<TMFT_RECORD>(CopyRecord(f));
    TakeDirectTotals(*c, f);
    return c;
}

}  // namespace

TTreeRows::TTreeRows() : FSortColumn(kInitialSortColumn), FSortDescending(kInitialSortDescending) {}

bool TTreeRows::Fill(const TNTFS_FILES* scan, const TTreeRows* sameScan) {
    ReleaseRows();
    FScan = scan;
    FRoot = nullptr;
    const int32_t pos = scan ? scan->SearchDirRec(kRootRecNo) : -1;
    if (pos < 0 || !scan->DirList()[static_cast<size_t>(pos)]) return false;
    FRoot = scan->DirList()[static_cast<size_t>(pos)];
    const auto& list = scan->FileList();
    // The sorted table starts with the root; look further only for an unusual table.
    const auto at = std::find(list.begin(), list.end(), FRoot);
    const uint32_t rootIndex = at == list.end() ? 0 : static_cast<uint32_t>(at - list.begin());
    if (sameScan && sameScan->FScan == scan && sameScan->FSubtreeEnd) FSubtreeEnd = sameScan->FSubtreeEnd;
    else MarkSubtrees(rootIndex);
    // Every entry and at most one file-group row per folder: rows never move once made, and
    // the reserved pages cost nothing until folders are opened.
    const size_t maxRows = list.size() + scan->DirList().size() + 1;
    FLiveRowLimit = maxRows;
    FNodes.reserve(maxRows);
    FChildIds.reserve(maxRows);
    TNodeData top;
    top.Rec = FRoot;
    top.Source = rootIndex;
    FNodes.push_back(std::move(top));
    FEverBuilt = true;
    return true;
}

void TTreeRows::RefreshFileGroups() {
    for (TFileGroup& g : FGroups) {
        TMFT_RECORD& c = *g.Copy;
        const TMFT_RECORD& f = *g.Folder;
        c.ThisFolderNumFiles = f.ThisFolderNumFiles;
        c.ThisFolderNumDirs = f.ThisFolderNumDirs;
        c.ThisFolderTotSize = f.ThisFolderTotSize;
        c.ThisFolderTotSizeAlloc = f.ThisFolderTotSizeAlloc;
        TakeDirectTotals(c, f);
        c.Deleted = f.Deleted;
    }
}

void TTreeRows::Clear() {
    ReleaseRows();
    FScan = nullptr;
    FRoot = nullptr;
    SetChanges({});
}

void TTreeRows::SetSortState(int column, bool descending) {
    if (column < 0 || column >= kTreeColumnCount) return;
    FSortColumn = column;
    FSortDescending = descending;
}

void TTreeRows::ClickColumn(int column) {
    if (column < 0 || column >= kTreeColumnCount) return;
    if (column == FSortColumn) {
        FSortDescending = !FSortDescending;
    } else {
        FSortColumn = column;
        FSortDescending = column != kColFolder && column != kColAttributes;
    }
}

// The table is in tree order: a folder's children follow it, each subfolder followed by its
// own subtree, then the folder's files. One pass finds where each folder's run ends, so that
// opening a folder later walks its children without searching, and clears Deleted on every
// entry that gets a row.
void TTreeRows::MarkSubtrees(uint32_t rootIndex) {
    const auto& list = FScan->FileList();
    const uint32_t n = static_cast<uint32_t>(list.size());
    std::vector<uint32_t> ends(n, 0);
    struct TFrame {
        const TMFT_RECORD* Folder;
        uint32_t Index;
        const TMFT_RECORD* Last;
        uint32_t LastIndex;
    };
    std::vector<TFrame> stack{{FRoot, rootIndex, nullptr, 0}};
    uint32_t i = rootIndex + 1;
    while (i < n && !stack.empty()) {
        TMFT_RECORD* r = list[i];
        if (!r) {
            ++i;
            continue;
        }
        TFrame& f = stack.back();
        if (r->ParentMFTRec != f.Folder) {
            if (f.Last && r->ParentMFTRec == f.Last) {
                const TFrame child{f.Last, f.LastIndex, nullptr, 0};
                stack.push_back(child);
            } else {
                if (f.Index < n) ends[f.Index] = i;
                stack.pop_back();
            }
            continue;
        }
        r->Deleted = false;
        f.Last = r;
        f.LastIndex = i;
        ++i;
    }
    for (const TFrame& f : stack)
        if (f.Index < n) ends[f.Index] = i;
    FSubtreeEnd = std::make_shared<const std::vector<uint32_t>>(std::move(ends));
}

const std::vector<uint32_t>& TTreeRows::SubtreeEnds() const {
    static const std::vector<uint32_t> none;
    return FSubtreeEnd ? *FSubtreeEnd : none;
}

// Frees the memory too: a tree of millions of rows should not outlive its scan.
void TTreeRows::ReleaseRows() {
    std::vector<TNodeData>().swap(FNodes);
    std::vector<TNodeId>().swap(FChildIds);
    std::vector<TFileGroup>().swap(FGroups);
    FSubtreeEnd.reset();
    std::vector<TRemovedRow>().swap(FRemovedRows);
    FMarkedChanges.clear();
    FChangeSums.clear();
    FGroupChanges.clear();
}

TNodeId TTreeRows::AddRow(TNodeId parent, TMFT_RECORD* rec, uint32_t source) const {
    const TNodeId id = static_cast<TNodeId>(FNodes.size());
    TNodeData d;
    d.Rec = rec;
    d.Parent = parent;
    d.Row = static_cast<uint32_t>(FChildIds.size()) - FNodes[parent].FirstChild;
    d.Source = source;
    d.Level = FNodes[parent].Level + 1;
    FNodes.push_back(std::move(d));
    FChildIds.push_back(id);
    return id;
}

TNodeId TTreeRows::AddFileGroup(TNodeId parent, uint32_t firstFile, uint32_t endFile) const {
    TMFT_RECORD* folder = FNodes[parent].Rec;
    TFileGroup g;
    g.Copy = MakeGroupCopy(*folder);
    g.Folder = folder;
    g.FirstFile = firstFile;
    g.EndFile = endFile;
    const auto& list = FScan->FileList();
    bool first = true;
    for (uint32_t j = firstFile; j < endFile; ++j) {
        const TMFT_RECORD* r = list[j];
        if (!r) continue;
        if (first || r->ModifiedDate > g.FilesDate) g.FilesDate = r->ModifiedDate;
        first = false;
    }
    const TNodeId id = AddRow(parent, g.Copy.get(), static_cast<uint32_t>(FGroups.size()));
    FNodes[id].IsFilesNode = true;
    g.Node = id;
    FGroups.push_back(std::move(g));
    return id;
}

void TTreeRows::AddFolderChildren(TNodeId node) const {
    const auto& list = FScan->FileList();
    const TMFT_RECORD* folder = FNodes[node].Rec;
    const uint32_t k = FNodes[node].Source;
    const std::vector<uint32_t>& ends = SubtreeEnds();
    const uint32_t end = k < ends.size() ? ends[k] : 0;
    for (uint32_t j = k + 1; j < end;) {
        TMFT_RECORD* r = list[j];
        if (!r) {
            ++j;
            continue;
        }
        if (r->IsFolder()) {
            AddRow(node, r, j);
            j = std::max(ends[j], j + 1);
            continue;
        }
        // Files follow all subfolders: from the first file on, the rest of the run is files.
        if (folder->ThisFolderNumFiles > kGroupThreshold) {
            AddFileGroup(node, j, end);
            break;
        }
        AddRow(node, r, j);
        ++j;
    }
}

void TTreeRows::AddFileGroupChildren(TNodeId node) const {
    const auto& list = FScan->FileList();
    const TFileGroup& g = FGroups[FNodes[node].Source];
    for (uint32_t j = g.FirstFile; j < g.EndFile; ++j)
        if (list[j]) AddRow(node, list[j], j);
}

void TTreeRows::MakeChildren(TNodeId node) const {
    if (FNodes[node].ChildrenMade) return;
    FNodes[node].ChildrenMade = true;
    FNodes[node].FirstChild = static_cast<uint32_t>(FChildIds.size());
    if (FNodes[node].IsFilesNode)
        AddFileGroupChildren(node);
    else if (FNodes[node].Rec->IsFolder() && !FNodes[node].IsRemoved)
        AddFolderChildren(node);
    AddRemovedChildren(node);
    FNodes[node].ChildCount = static_cast<uint32_t>(FChildIds.size()) - FNodes[node].FirstChild;
}

uint32_t TTreeRows::ChildCount(TNodeId node) const {
    MakeChildren(node);
    return FNodes[node].ChildCount;
}

TNodeId TTreeRows::Child(TNodeId node, uint32_t k) const {
    MakeChildren(node);
    return k < FNodes[node].ChildCount ? FChildIds[FNodes[node].FirstChild + k] : kNoNode;
}

bool TTreeRows::MayHaveChildren(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    if (d.ChildrenMade) return d.ChildCount > 0;
    if (d.IsFilesNode) return true;
    if (const TMFT_RECORD* key = RemovedKey(node); key && FChanges.Removed.count(key)) return true;
    const std::vector<uint32_t>& ends = SubtreeEnds();
    return !d.IsRemoved && d.Rec->IsFolder() && d.Source < ends.size() && ends[d.Source] > d.Source + 1;
}

}  // namespace dorvale
