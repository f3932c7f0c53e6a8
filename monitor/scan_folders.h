// The folders of a finished scan as paths relative to its root, parents first: what the
// change watch adds watches for (or learns handles of) instead of walking the disk again.
// Reads only names, parents and the list, so it may run on a helper thread while the UI
// thread marks removals.
#pragma once
#include <string>
#include <vector>

#include "ntfs_files.h"

namespace dorvale {

// Folders that are mount points or links (reparse points) are left out: nothing below them
// was scanned.
std::vector<std::string> FolderPathsBelowRoot(const TNTFS_FILES& scan);

}  // namespace dorvale
