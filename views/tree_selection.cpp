// Selected rows to paths for the summaries and the item commands.
#include <algorithm>
#include <unordered_set>

#include "folder_tree_model.h"

namespace dorvale {

std::vector<TSelectedItem> TFolderTreeModel::GetSelectedItems(const QModelIndexList& selected,
                                                              const TSelectOptions& options) const {
    std::vector<TNodeId> rows;
    rows.reserve(static_cast<size_t>(selected.size()));
    for (const QModelIndex& i : selected)
        if (const TNodeId n = NodeOf(i); n != kNoNode) rows.push_back(n);
    // A selection can hold several indexes of one row, and unique drops only equal neighbours, so
    // ids are sorted first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Tree order puts an ancestor before its descendants, so the nesting test below finds a
    // selected folder already listed when its contents come up.
    std::sort(rows.begin(), rows.end(), [&](TNodeId a, TNodeId b) { return FRows->Before(a, b); });

    std::vector<TSelectedItem> items;
    std::unordered_set<TNodeId> listed;
    auto add = [&](QString path, TNodeId node) {
        items.push_back({std::move(path), node});
        if (options.SkipNested) listed.insert(node);
    };
    auto nestedInListed = [&](TNodeId s) {
        // Starts at the row itself: a file listed through its file-group row is then skipped when
        // it was also selected on its own.
        for (TNodeId a = s; a != kNoNode; a = FRows->Node(a).Parent)
            if (listed.count(a)) return true;
        return false;
    };
    for (const TNodeId s : rows) {
        const TMFT_RECORD* rec = FRows->Node(s).Rec;
        if (rec->Deleted) continue;
        QString path;
        if (options.ParentFolders) {
            path = rec->IsFolder() ? FullPath(s)
                                   : QString::fromStdU16String(FRows->Scan()->GetFullPath(rec->ParentMFTRec));
            // Two neighbouring files of one folder give the same parent path; the second adds
            // nothing.
            if (!items.empty() && items.back().Path == path) continue;
        } else {
            path = FullPath(s);
        }
        if (options.SkipNested && nestedInListed(s)) continue;
        if (!FRows->Node(s).IsFilesNode || options.KeepFilesNodes || options.ParentFolders) {
            add(std::move(path), s);
            continue;
        }
        const uint32_t n = ChildCount(s);
        for (uint32_t k = 0; k < n; ++k) {
            const TNodeId c = Child(s, k);
            // The group's copy carries its folder's Deleted mark, not its files', so each file is
            // checked here.
            if (!FRows->Node(c).Rec->Deleted) add(FullPath(c), c);
        }
    }
    return items;
}

}  // namespace dorvale
