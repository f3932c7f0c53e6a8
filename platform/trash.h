// The freedesktop Trash through GIO, on a path's exact bytes. A file system without a trash
// fails here; nothing falls back to a permanent delete. Any thread.
#pragma once
#include <string>

namespace dorvale {

// False with GIO's message when the item could not be moved to the trash.
bool MoveToTrash(const std::string& path, std::string& failure);

}  // namespace dorvale
