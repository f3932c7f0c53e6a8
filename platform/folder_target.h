// Whether a scan target is a folder, and whether a folder can be opened to be walked. Any thread.
#pragma once
#include <string>

namespace dorvale {

// True for a folder (links followed); false with the system's message in `error` otherwise.
bool IsFolderTarget(const std::string& path, std::string& error);
// True when the folder opens for listing; false with the system's message in `error`.
bool CanOpenFolder(const std::string& path, std::string& error);

}  // namespace dorvale
