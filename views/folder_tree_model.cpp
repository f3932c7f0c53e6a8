// Building the rows: the one pass over the sorted table, lazy children, row accessors.
#include "folder_tree_model.h"

#include <algorithm>

#include "tree_columns.h"

namespace dorvale {

namespace {

constexpr uint64_t kRootRecNo = 5;

// The folder's record with its direct totals in place of the subtree totals.
std::unique_ptr<TMFT_RECORD> MakeGroupCopy(const TMFT_RECORD& f) {
    auto c = std::make_unique<TMFT_RECORD>();
    c->RecNo = f.RecNo;
    c->ParentRec = f.ParentRec;
    c->BaseFileRec = f.BaseFileRec;
    c->FileSize = f.FileSize;
    c->AllocSize = f.AllocSize;
    c->ModifiedDate = f.ModifiedDate;
    c->Filename = f.Filename;  // the folder's buffer, not owned by the copy
    c->ParentMFTRec = f.ParentMFTRec;
    c->DOSAttrib = f.DOSAttrib;
    c->FileFlags = f.FileFlags;
    c->TotDataRunClusters = f.TotDataRunClusters;
    c->FileRecFlags = f.FileRecFlags;
    c->HardLinkCount = f.HardLinkCount;
    c->ThisFolderNumFiles = c->SubFoldersNumFiles = f.ThisFolderNumFiles;
    c->ThisFolderNumDirs = c->SubFoldersNumDirs = f.ThisFolderNumDirs;
    c->ThisFolderTotSize = c->SubFoldersTotSize = f.ThisFolderTotSize;
    c->ThisFolderTotSizeAlloc = c->SubFoldersTotSizeAlloc = f.ThisFolderTotSizeAlloc;
    c->FilenameLen = f.FilenameLen;
    c->DoNotCountFlag = f.DoNotCountFlag;
    c->IndexMe = f.IndexMe;
    c->Marked = f.Marked;
    c->Deleted = false;
    return c;
}

}  // namespace

TFolderTreeModel::TFolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), FSortColumn(kInitialSortColumn), FSortOrder(kInitialSortOrder) {}

TFolderTreeModel::~TFolderTreeModel() = default;

bool TFolderTreeModel::FillTree(const TNTFS_FILES* scan) {
    beginResetModel();
    ReleaseRows();
    FScan = scan;
    FRoot = nullptr;
    const int32_t pos = scan ? scan->SearchDirRec(kRootRecNo) : -1;
    if (pos < 0 || !scan->DirList()[static_cast<size_t>(pos)]) {
        endResetModel();
        return false;
    }
    FRoot = scan->DirList()[static_cast<size_t>(pos)];
    const auto& list = scan->FileList();
    // The sorted table starts with the root; look further only for an unusual table.
    const auto at = std::find(list.begin(), list.end(), FRoot);
    const uint32_t rootIndex = at == list.end() ? 0 : static_cast<uint32_t>(at - list.begin());
    MarkSubtrees(rootIndex);
    // Every entry and at most one file-group row per folder: rows never move once made, and
    // the reserved pages cost nothing until folders are opened.
    const size_t maxRows = list.size() + scan->DirList().size() + 1;
    FNodes.reserve(maxRows);
    FChildIds.reserve(maxRows);
    TNodeData top;
    top.Rec = FRoot;
    top.Source = rootIndex;
    FNodes.push_back(std::move(top));
    FEverBuilt = true;
    endResetModel();
    return true;
}

// The table is in tree order: a folder's children follow it, each subfolder followed by its
// own subtree, then the folder's files. One pass finds where each folder's run ends, so that
// opening a folder later walks its children without searching, and clears Deleted on every
// entry that gets a row.
void TFolderTreeModel::MarkSubtrees(uint32_t rootIndex) {
    const auto& list = FScan->FileList();
    const uint32_t n = static_cast<uint32_t>(list.size());
    FSubtreeEnd.assign(n, 0);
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
                if (f.Index < n) FSubtreeEnd[f.Index] = i;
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
        if (f.Index < n) FSubtreeEnd[f.Index] = i;
}

// Frees the memory too: a tree of millions of rows should not outlive its scan.
void TFolderTreeModel::ReleaseRows() {
    std::vector<TNodeData>().swap(FNodes);
    std::vector<TNodeId>().swap(FChildIds);
    std::vector<TFileGroup>().swap(FGroups);
    std::vector<uint32_t>().swap(FSubtreeEnd);
}

void TFolderTreeModel::Clear() {
    beginResetModel();
    ReleaseRows();
    FScan = nullptr;
    FRoot = nullptr;
    endResetModel();
}

void TFolderTreeModel::SetSortState(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kTreeColumnCount) return;
    FSortColumn = column;
    FSortOrder = order;
}

TNodeId TFolderTreeModel::AddRow(TNodeId parent, TMFT_RECORD* rec, uint32_t source) const {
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

TNodeId TFolderTreeModel::AddFileGroup(TNodeId parent, uint32_t firstFile, uint32_t endFile) const {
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

void TFolderTreeModel::AddFolderChildren(TNodeId node) const {
    const auto& list = FScan->FileList();
    const TMFT_RECORD* folder = FNodes[node].Rec;
    const uint32_t k = FNodes[node].Source;
    const uint32_t end = k < FSubtreeEnd.size() ? FSubtreeEnd[k] : 0;
    for (uint32_t j = k + 1; j < end;) {
        TMFT_RECORD* r = list[j];
        if (!r) {
            ++j;
            continue;
        }
        if (r->IsFolder()) {
            AddRow(node, r, j);
            j = std::max(FSubtreeEnd[j], j + 1);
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

void TFolderTreeModel::AddFileGroupChildren(TNodeId node) const {
    const auto& list = FScan->FileList();
    const TFileGroup& g = FGroups[FNodes[node].Source];
    for (uint32_t j = g.FirstFile; j < g.EndFile; ++j)
        if (list[j]) AddRow(node, list[j], j);
}

void TFolderTreeModel::MakeChildren(TNodeId node) const {
    if (FNodes[node].ChildrenMade) return;
    FNodes[node].ChildrenMade = true;
    FNodes[node].FirstChild = static_cast<uint32_t>(FChildIds.size());
    if (FNodes[node].IsFilesNode)
        AddFileGroupChildren(node);
    else if (FNodes[node].Rec->IsFolder())
        AddFolderChildren(node);
    FNodes[node].ChildCount = static_cast<uint32_t>(FChildIds.size()) - FNodes[node].FirstChild;
}

uint32_t TFolderTreeModel::ChildCount(TNodeId node) const {
    MakeChildren(node);
    return FNodes[node].ChildCount;
}

TNodeId TFolderTreeModel::Child(TNodeId node, uint32_t k) const {
    MakeChildren(node);
    return k < FNodes[node].ChildCount ? FChildIds[FNodes[node].FirstChild + k] : kNoNode;
}

bool TFolderTreeModel::MayHaveChildren(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    if (d.ChildrenMade) return d.ChildCount > 0;
    if (d.IsFilesNode) return true;
    return d.Rec->IsFolder() && d.Source < FSubtreeEnd.size() && FSubtreeEnd[d.Source] > d.Source + 1;
}

size_t TFolderTreeModel::RowMemoryBytes() const {
    size_t bytes = FNodes.size() * sizeof(TNodeData) + FChildIds.size() * sizeof(TNodeId) +
                   FSubtreeEnd.size() * sizeof(uint32_t) +
                   FGroups.size() * (sizeof(TFileGroup) + sizeof(TMFT_RECORD));
    for (const TNodeData& d : FNodes)
        if (d.MapRect) bytes += sizeof(TMapRect);
    return bytes;
}

TMapRect& TFolderTreeModel::EnsureMapRect(TNodeId node) {
    auto& r = FNodes[node].MapRect;
    if (!r) r = std::make_unique<TMapRect>();
    return *r;
}

TRowKind TFolderTreeModel::Kind(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    if (d.IsFilesNode) return TRowKind::FileGroup;
    if (node == kTopNode) return TRowKind::Top;
    return d.Rec->IsFolder() ? TRowKind::Folder : TRowKind::File;
}

TMFT_RECORD* TFolderTreeModel::BasisRec(TNodeId node) const {
    const TNodeId p = FNodes[node].Parent;
    return p == kNoNode ? nullptr : FNodes[p].Rec;
}

double TFolderTreeModel::RowDate(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    return d.IsFilesNode ? FGroups[d.Source].FilesDate : d.Rec->ModifiedDate;
}

uint64_t TFolderTreeModel::RowSize(TNodeId node) const {
    const TMFT_RECORD* r = FNodes[node].Rec;
    return r->DoNotCountFlag ? r->FileSize : r->SubFoldersTotSize;
}

uint64_t TFolderTreeModel::RowAllocSize(TNodeId node) const {
    const TMFT_RECORD* r = FNodes[node].Rec;
    return r->DoNotCountFlag ? r->AllocSize : r->SubFoldersTotSizeAlloc;
}

float TFolderTreeModel::Share(TNodeId node) const {
    if (FNodes[node].Rec->Deleted) return 0;
    const TMFT_RECORD* basis = BasisRec(node);
    if (!basis) basis = FRoot;
    if (!basis || basis->SubFoldersTotSize == 0) return 0;
    return static_cast<float>(static_cast<double>(RowSize(node)) /
                              static_cast<double>(basis->SubFoldersTotSize) * 100.0);
}

QString TFolderTreeModel::FullPath(TNodeId node) const {
    return QString::fromStdU16String(FScan->GetFullPath(FNodes[node].Rec));
}

QString TFolderTreeModel::HotPathText(const QModelIndex& index) const {
    const TNodeId node = NodeOf(index);
    return node == kNoNode ? QString() : FullPath(node);
}

QModelIndex TFolderTreeModel::TopIndex() const { return HasTree() ? createIndex(0, 0, quintptr(kTopNode)) : QModelIndex(); }

QModelIndex TFolderTreeModel::IndexOf(TNodeId node, int column) const {
    if (node >= FNodes.size()) return {};
    return createIndex(static_cast<int>(FNodes[node].Row), column, quintptr(node));
}

TNodeId TFolderTreeModel::NodeOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return kNoNode;
    const quintptr id = index.internalId();
    return id < FNodes.size() ? static_cast<TNodeId>(id) : kNoNode;
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!HasTree() || row < 0 || column < 0 || column >= kTreeColumnCount) return {};
    if (!parent.isValid()) return row == 0 ? createIndex(0, column, quintptr(kTopNode)) : QModelIndex();
    const TNodeId p = NodeOf(parent);
    if (p == kNoNode || static_cast<uint32_t>(row) >= ChildCount(p)) return {};
    return createIndex(row, column, quintptr(Child(p, static_cast<uint32_t>(row))));
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
    const TNodeId node = NodeOf(child);
    if (node == kNoNode || FNodes[node].Parent == kNoNode) return {};
    return IndexOf(FNodes[node].Parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return HasTree() ? 1 : 0;
    if (parent.column() != 0) return 0;
    const TNodeId p = NodeOf(parent);
    return p == kNoNode ? 0 : static_cast<int>(ChildCount(p));
}

int TFolderTreeModel::columnCount(const QModelIndex&) const { return kTreeColumnCount; }

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return HasTree();
    if (parent.column() != 0) return false;
    const TNodeId p = NodeOf(parent);
    return p != kNoNode && MayHaveChildren(p);
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
    const TNodeId node = NodeOf(index);
    if (node == kNoNode) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Kind(node) == TRowKind::File) f |= Qt::ItemNeverHasChildren;
    return f;
}

}  // namespace dorvale
