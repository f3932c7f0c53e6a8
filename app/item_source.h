// TItemSource: a view whose selection the item commands act on. The tree, the file list and
// the treemap (whose selection is the tree's) implement it; the item commands ask the active
// one. UI thread only.
#pragma once
#include <vector>

#include "item_selection.h"

namespace dorvale {

class TItemSource {
public:
    virtual ~TItemSource() = default;
    // The selected items by the options' rules; empty without a result.
    virtual std::vector<TItemRef> SelectedItems(const TSelectOptions& options) const = 0;
};

}  // namespace dorvale
