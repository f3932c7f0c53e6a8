// Selected rows to paths for the summaries and the item commands.
#include <algorithm>
#include <unordered_set>

#include "folder_tree_model.h"

namespace dorvale {

namespace {

// Tree order of two rows: an ancestor before its descendants, siblings by position.
bool Before(const std::vector<TNodeData>& nodes, TNodeId a, TNodeId b) {
    if (a == b) return false;
    TNodeId x = a, y = b;
    while (nodes[x].Level > nodes[y].Level) x = nodes[x].Parent;
    while (nodes[y].Level > nodes[x].Level) y = nodes[y].Parent;
    if (x == y) return nodes[a].Level < nodes[b].Level;
    while (nodes[x].Parent != nodes[y].Parent) {
        x = nodes[x].Parent;
        y = nodes[y].Parent;
    }
    return nodes[x].Row < nodes[y].Row;
}

}  // namespace

std::vector<TSelectedItem> TFolderTreeModel::GetSelectedItems(const QModelIndexList& selected,
                                                              const TSelectOptions& options) const {
    std::vector<TNodeId> rows;
    rows.reserve(static_cast<size_t>(selected.size()));
    for (const QModelIndex& i : selected)
        if (const TNodeId n = NodeOf(i); n != kNoNode) rows.push_back(n);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::sort(rows.begin(), rows.end(), [&](TNodeId a, TNodeId b) { return Before(FNodes, a, b); });

    std::vector<TSelectedItem> items;
    std::unordered_set<TNodeId> listed;
    auto add = [&](QString path, TNodeId node) {
        items.push_back({std::move(path), node});
        if (options.SkipNested) listed.insert(node);
    };
    auto nestedInListed = [&](TNodeId s) {
        for (TNodeId a = s; a != kNoNode; a = FNodes[a].Parent)
            if (listed.count(a)) return true;
        return false;
    };
    for (const TNodeId s : rows) {
        const TMFT_RECORD* rec = FNodes[s].Rec;
        if (rec->Deleted) continue;
        QString path;
        if (options.ParentFolders) {
            path = rec->IsFolder() ? FullPath(s)
                                   : QString::fromStdU16String(FScan->GetFullPath(rec->ParentMFTRec));
            if (!items.empty() && items.back().Path == path) continue;
        } else {
            path = FullPath(s);
        }
        if (options.SkipNested && nestedInListed(s)) continue;
        if (!FNodes[s].IsFilesNode || options.KeepFilesNodes || options.ParentFolders) {
            add(std::move(path), s);
            continue;
        }
        const uint32_t n = ChildCount(s);
        for (uint32_t k = 0; k < n; ++k) {
            const TNodeId c = Child(s, k);
            if (!FNodes[c].Rec->Deleted) add(FullPath(c), c);
        }
    }
    return items;
}

}  // namespace dorvale
