// Handing items to the desktop: the default application, the file manager, a terminal, a new
// window of this program. Every program gets an argument vector and exact bytes; under
// pkexec they run as the user who asked for the elevation (detached_start.h). UI thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "item_selection.h"

namespace dorvale {

// The desktop's default application for the item (QDesktopServices::openUrl).
void OpenWithDefault(const std::string& bytes);

// Asks the file manager over D-Bus (asynchronously, with a short time-out) to show the folder
// itself; without an answer the folder is opened with the default application.
void ExploreFolder(const std::string& folderBytes);

// The file manager's properties of the items; `fallback` runs when it does not answer.
void ShowPropertiesOverDBus(const std::vector<std::string>& bytes, std::function<void()> fallback);

// A terminal in the folder: x-terminal-emulator, $TERMINAL, then known terminals. False with
// the last reason when none could be started.
bool OpenTerminalIn(const std::string& folderBytes, std::string& failure);

// Another window of this program, with no arguments.
bool StartNewInstance(std::string& failure);

}  // namespace dorvale
