// The rows of a comparison: each row's change and its share among its siblings', and the rows
// of the entries only the compared scan had.
#include <algorithm>

#include "tree_column_ids.h"
#include "tree_rows.h"

namespace dorvale {

namespace {

uint64_t Magnitude(int64_t change) {
    return change < 0 ? uint64_t{0} - static_cast<uint64_t>(change) : static_cast<uint64_t>(change);
}

}  // namespace

// Removed entries show under the current folder in their old parent's place, or under their
// removed parent's row; a file-group row shows only its files.
const TMFT_RECORD* TTreeRows::RemovedKey(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    if (d.IsFilesNode) return nullptr;
    if (d.IsRemoved) return FRemovedRows[d.Source].Entry;
    return d.Rec;
}

// The folder's own entries marked removed since its scan, by name: a compared scan's entry of
// that name is the one the row already shows struck through.
std::unordered_map<std::u16string_view, const TMFT_RECORD*> TTreeRows::MarkedRemovedIn(TNodeId node) const {
    std::unordered_map<std::u16string_view, const TMFT_RECORD*> marked;
    const TNodeData& d = FNodes[node];
    const std::vector<uint32_t>& ends = SubtreeEnds();
    if (d.IsRemoved || !d.Rec->IsFolder() || d.Source >= ends.size()) return marked;
    const auto& list = FScan->FileList();
    for (uint32_t j = d.Source + 1; j < ends[d.Source];) {
        const TMFT_RECORD* r = list[j];
        if (r && r->Deleted && r->ParentMFTRec == d.Rec && r->Filename)
            marked.emplace(std::u16string_view(r->Filename, r->FilenameLen), r);
        j = r && r->IsFolder() ? std::max(ends[j], j + 1) : j + 1;
    }
    return marked;
}

void TTreeRows::AddRemovedChildren(TNodeId node) const {
    const TMFT_RECORD* key = RemovedKey(node);
    const auto found = key ? FChanges.Removed.find(key) : FChanges.Removed.end();
    if (found == FChanges.Removed.end()) return;
    const auto marked = MarkedRemovedIn(node);
    for (const TRemovedEntry& removed : found->second) {
        const TMFT_RECORD& was = *removed.Rec;
        const auto same = was.Filename ? marked.find(std::u16string_view(was.Filename, was.FilenameLen)) : marked.end();
        if (same != marked.end()) {
            FMarkedChanges[same->second] = removed.Size;
            continue;
        }
        TRemovedRow row;
        row.Copy = std::make_unique<TMFT_RECORD>(CopyRecord(was));
        row.Copy->Deleted = true;
        row.Entry = removed.Rec;
        row.Change = removed.Size;
        TMFT_RECORD* copy = row.Copy.get();
        const auto index = static_cast<uint32_t>(FRemovedRows.size());
        FRemovedRows.push_back(std::move(row));
        const TNodeId id = AddRow(node, copy, index);
        FNodes[id].IsRemoved = true;
    }
}

int64_t TTreeRows::ChangeOf(const TMFT_RECORD* rec) const {
    if (const auto found = FChanges.Current.find(rec); found != FChanges.Current.end()) return found->second.Size;
    const auto marked = FMarkedChanges.find(rec);
    return marked == FMarkedChanges.end() ? 0 : marked->second;
}

void TTreeRows::SetChanges(TTreeChanges changes) {
    for (TRemovedRow& row : FRemovedRows) {
        row.Entry = nullptr;
        row.Copy->Filename = nullptr;
        row.Copy->FilenameLen = 0;
        row.Copy->ParentMFTRec = nullptr;
    }
    FChanges = std::move(changes);
    FMarkedChanges.clear();
    FChangeSums.clear();
    FGroupChanges.clear();
    if (FNodes.empty()) return;
    // Made rows stay where they are while the removed ones are added.
    FNodes.reserve(FLiveRowLimit + FRemovedRows.size() + FChanges.RemovedCount);
    const auto made = static_cast<TNodeId>(FNodes.size());
    for (TNodeId n = 0; n < made; ++n)
        if (FNodes[n].ChildrenMade && !FNodes[n].IsRemoved && !FNodes[n].IsFilesNode) ShowRemovedUnder(n);
    // Siblings sorted by their changes are out of order now.
    if (FSortColumn == kColChange)
        for (TNodeData& d : FNodes) d.SortKey = 0;
}

// The node's children again: its own rows kept, an earlier comparison's removed ones left out,
// this one's added after them.
void TTreeRows::ShowRemovedUnder(TNodeId node) {
    const uint32_t first = FNodes[node].FirstChild;
    const uint32_t count = FNodes[node].ChildCount;
    bool hadRemoved = false;
    for (uint32_t k = 0; k < count && !hadRemoved; ++k) hadRemoved = FNodes[FChildIds[first + k]].IsRemoved;
    if (!hadRemoved && !FChanges.Removed.count(FNodes[node].Rec)) return;
    FNodes[node].FirstChild = static_cast<uint32_t>(FChildIds.size());
    for (uint32_t k = 0; k < count; ++k) {
        const TNodeId child = FChildIds[first + k];
        if (FNodes[child].IsRemoved) continue;
        FNodes[child].Row = static_cast<uint32_t>(FChildIds.size()) - FNodes[node].FirstChild;
        FChildIds.push_back(child);
    }
    AddRemovedChildren(node);
    FNodes[node].ChildCount = static_cast<uint32_t>(FChildIds.size()) - FNodes[node].FirstChild;
    FNodes[node].SortKey = 0;
}

bool TTreeRows::Shown(TNodeId node) const {
    return node < FNodes.size() && (!FNodes[node].IsRemoved || FRemovedRows[FNodes[node].Source].Entry);
}

bool TTreeRows::RowAdded(TNodeId node) const {
    if (FNodes[node].IsFilesNode || FNodes[node].IsRemoved) return false;
    const auto found = FChanges.Current.find(FNodes[node].Rec);
    return found != FChanges.Current.end() && found->second.Added;
}

int64_t TTreeRows::RowChange(TNodeId node) const {
    const TNodeData& d = FNodes[node];
    if (d.IsRemoved) return FRemovedRows[d.Source].Change;
    if (d.IsFilesNode) {
        if (const auto known = FGroupChanges.find(node); known != FGroupChanges.end()) return known->second;
        const TFileGroup& g = FGroups[d.Source];
        int64_t sum = 0;
        for (uint32_t j = g.FirstFile; j < g.EndFile; ++j) sum += ChangeOf(FScan->FileList()[j]);
        FGroupChanges.emplace(node, sum);
        return sum;
    }
    return ChangeOf(d.Rec);
}

uint64_t TTreeRows::ChildChangeSum(TNodeId node) const {
    if (const auto known = FChangeSums.find(node); known != FChangeSums.end()) return known->second;
    uint64_t sum = 0;
    for (uint32_t k = 0; k < ChildCount(node); ++k) sum += Magnitude(RowChange(Child(node, k)));
    FChangeSums.emplace(node, sum);
    return sum;
}

float TTreeRows::ChangeShare(TNodeId node) const {
    const int64_t change = RowChange(node);
    if (change == 0) return 0;
    const TNodeId parent = FNodes[node].Parent;
    const uint64_t whole = parent == kNoNode ? Magnitude(change) : ChildChangeSum(parent);
    const double percent = static_cast<double>(Magnitude(change)) / static_cast<double>(whole) * 100.0;
    return static_cast<float>(change < 0 ? -percent : percent);
}

}  // namespace dorvale
