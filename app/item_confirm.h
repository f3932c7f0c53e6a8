// The questions of the item commands: many windows about to open, and deletes. UI thread;
// modal.
#pragma once
#include <vector>

#include "item_selection.h"

class QWidget;

namespace dorvale {

// Above this many paths, open, explore and the terminal ask first.
constexpr size_t kManyItems = 5;

// True when the command may go on: at most kManyItems paths, or the user answered Yes.
// `tailKey` is the command's own tail text ("文件 - 你确定?" for open).
bool ConfirmManyItems(QWidget* owner, size_t count, const char* tailKey);

// Names the count and the first paths; true on Yes.
bool ConfirmDelete(QWidget* owner, const std::vector<TItemRef>& items, bool toTrash);

}  // namespace dorvale
