// A diff's entries as the tree's changes: the current side by record, removed entries under
// the nearest folder that is still shown.
#include "tree_changes.h"

#include <unordered_set>

#include "scan_diff.h"

namespace dorvale {

namespace {

// The current folder of each old folder that a removed entry's place is asked of.
std::unordered_map<const TMFT_RECORD*, const TMFT_RECORD*> CounterpartsOf(
    const TScanDiff& diff, const std::unordered_set<const TMFT_RECORD*>& removed) {
    std::unordered_map<const TMFT_RECORD*, const TMFT_RECORD*> wanted;
    for (const TDiffEntry& e : diff.Entries())
        if (e.Change == TChange::Removed && !removed.count(e.Before->ParentMFTRec))
            wanted.emplace(e.Before->ParentMFTRec, nullptr);
    for (const TDiffEntry& e : diff.Entries())
        if (e.Before && e.After)
            if (const auto found = wanted.find(e.Before); found != wanted.end()) found->second = e.After;
    return wanted;
}

}  // namespace

TTreeChanges TreeChangesOf(const TScanDiff& diff) {
    TTreeChanges changes;
    changes.Compared = true;
    std::unordered_set<const TMFT_RECORD*> removed;
    for (const TDiffEntry& e : diff.Entries()) {
        if (e.Change == TChange::Removed) removed.insert(e.Before);
        else if (e.After && (e.SizeDelta != 0 || e.Change == TChange::Added))
            changes.Current.emplace(e.After, TEntryChange{e.SizeDelta, e.Change == TChange::Added});
    }
    const auto counterparts = CounterpartsOf(diff, removed);
    for (const TDiffEntry& e : diff.Entries()) {
        if (e.Change != TChange::Removed) continue;
        const TMFT_RECORD* parent = e.Before->ParentMFTRec;
        if (!removed.count(parent)) {
            const auto found = counterparts.find(parent);
            parent = found == counterparts.end() ? nullptr : found->second;
        }
        if (!parent) continue;
        changes.Removed[parent].push_back({e.Before, e.SizeDelta});
        ++changes.RemovedCount;
    }
    return changes;
}

}  // namespace dorvale
