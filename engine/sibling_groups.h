// The table's live entries grouped by their parent, built on a few threads: what the folder
// totals and the tree order both start from.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mft_record.h"

namespace dorvale {

// Slot 0 holds the entries whose parent is no listed folder (the tops), slot s > 0 the
// children of the s-th listed folder. Within a group the entries keep their list order.
struct TSiblingGroups {
    std::unique_ptr<TMFT_RECORD*[]> Children;  // every live entry, group after group
    size_t Live = 0;                           // how many
    std::vector<uint32_t> Start;               // group s is Children[Start[s], Start[s + 1])
    std::vector<TMFT_RECORD*> Folders;         // slot s > 0 -> its folder; Folders[0] is null

    size_t Groups() const { return Start.size() - 1; }
};

// Leaves each listed folder's slot in its WorkSlot and 0 in every other entry's; the caller
// clears the folders' slots when done.
TSiblingGroups GroupSiblings(const std::vector<TMFT_RECORD*>& list);

// Calls body(first, last) over consecutive ranges of groups of about equal entry counts, on a
// few threads; a body touches only its groups' entries and their folders.
void ForGroupRanges(const TSiblingGroups& groups, const std::function<void(size_t, size_t)>& body);

}  // namespace dorvale
