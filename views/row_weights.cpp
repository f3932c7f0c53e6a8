#include "row_weights.h"

#include <limits>

namespace dorvale {

namespace {

void AddCapped(uint64_t& into, uint64_t add) {
    into = add > std::numeric_limits<uint64_t>::max() - into ? std::numeric_limits<uint64_t>::max() : into + add;
}

}  // namespace

TGrowthWeights::TGrowthWeights(const TEntryChanges& changes, size_t folders) {
    // A chain of parents may run in a circle in a damaged table; no real one is longer than this.
    const size_t longestChain = folders + 1;
    for (const auto& [rec, change] : changes) {
        const int64_t delta = change.Size;
        if (delta <= 0 || rec->IsFolder() || rec->Deleted) continue;
        const auto grown = static_cast<uint64_t>(delta);
        AddCapped(FBelow[rec], grown);
        AddCapped(FTotal, grown);
        if (rec->ParentMFTRec) AddCapped(FDirect[rec->ParentMFTRec], grown);
        size_t steps = 0;
        for (const TMFT_RECORD* p = rec->ParentMFTRec; p && steps < longestChain; p = p->ParentMFTRec, ++steps) {
            AddCapped(FBelow[p], grown);
            if (p->ParentMFTRec == p) break;
        }
    }
}

uint64_t TGrowthWeights::Find(const std::unordered_map<const TMFT_RECORD*, uint64_t>& map, const TMFT_RECORD* rec) {
    const auto found = map.find(rec);
    return found == map.end() ? 0 : found->second;
}

// A file-group row's record is a private copy; its files are its folder's own.
uint64_t TGrowthWeights::Of(const TTreeRows& rows, TNodeId node) const {
    const TNodeData& d = rows.Node(node);
    if (d.IsFilesNode) return Find(FDirect, rows.FileGroups()[d.Source].Folder);
    return Find(FBelow, d.Rec);
}

}  // namespace dorvale
