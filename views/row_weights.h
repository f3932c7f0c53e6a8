// What each row weighs in the treemap: its size by the rows' measure, or its growth against
// a compared scan. The layout reads only this, so every map is one layout of other weights.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "tree_rows.h"
#include "tree_changes.h"

namespace dorvale {

// Growth: a file weighs what it grew by (an added file its size); shrunk and unchanged files
// weigh nothing; a folder weighs the growth of the files below it, not its net change, so a
// grown file inside a folder that shrank still shows.
class TGrowthWeights {
public:
    TGrowthWeights() = default;
    // `changes`: each changed entry's size change by its current record (TTreeRows::Changes);
    // `folders`: how many folders the table holds, the longest chain of parents there can be.
    TGrowthWeights(const TEntryChanges& changes, size_t folders);
    uint64_t Of(const TTreeRows& rows, TNodeId node) const;
    uint64_t Total() const { return FTotal; }

private:
    static uint64_t Find(const std::unordered_map<const TMFT_RECORD*, uint64_t>& map, const TMFT_RECORD* rec);

    std::unordered_map<const TMFT_RECORD*, uint64_t> FBelow;   // a file's growth, a folder's subtree's
    std::unordered_map<const TMFT_RECORD*, uint64_t> FDirect;  // a folder's own files' growth
    uint64_t FTotal = 0;
};

struct TRowWeights {
    const TGrowthWeights* Growth = nullptr;  // null: the rows' measure

    uint64_t Of(const TTreeRows& rows, TNodeId node) const {
        return Growth ? Growth->Of(rows, node) : rows.RowMeasure(node);
    }
};

}  // namespace dorvale
