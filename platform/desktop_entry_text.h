// The texts of the file-manager integration: one argument quoted for a desktop entry's Exec
// key, the folder entry, the KDE service menu and the GNOME Files script. Pure; any thread.
#pragma once
#include <optional>
#include <string>

namespace dorvale {

// `arg` as one quoted Exec argument, with the string escapes the key file applies first;
// nothing when it cannot be written there (not UTF-8, or a control character other than
// tab, line feed and carriage return).
std::optional<std::string> DesktopExecArgument(const std::string& arg);
// `arg` as one argument of a POSIX shell command line.
std::string ShellArgument(const std::string& arg);

// Each of these is empty when `programPath` cannot be written into it.
std::string FolderEntryText(const std::string& programPath);
std::string ServiceMenuText(const std::string& programPath);
std::string FilesScriptText(const std::string& programPath);

}  // namespace dorvale
