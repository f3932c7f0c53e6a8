// The file list of the largest changes against a compared scan, without Qt.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "name_match.h"
#include "size_order.h"
#include "tree_changes.h"

namespace dorvale {

// The files of the index whose size changed (`changes`: each changed entry's size change by
// its record), the largest change either way first, at equal sizes growth first, then in the
// index's order; only those whose name, or with `fullPath` whole path, the matcher takes (all
// when it is empty); at most `max` (as EffectiveMax reads it). `every10000` runs after every
// 10,000 entries of the index; returning false stops the walk.
std::vector<const TMFT_RECORD*> ListLargestChanges(const TSizeOrderIndex& index,
                                                   const TEntryChanges& changes,
                                                   const TNameMatcher& matcher, bool fullPath, int32_t max,
                                                   const std::function<bool()>& every10000);

// Negative when a change of `a` lists before one of `b`: the larger magnitude, then growth.
int CompareChanges(int64_t a, int64_t b);

}  // namespace dorvale
