/*
 * Installs or removes a fixed set of desktop files below a data folder. One table gives each
 * file's place, text builder and mode, and both directions walk it in order. They stop at the
 * first failure, and files handled before it stay as they are.
 */
#include "file_manager_integration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "desktop_entry_text.h"
#include "user_files.h"

namespace dorvale {

namespace {

struct TIntegrationFile {
    const char* Folder;  // below the data home
    const char* Name;
    std::string (*Text)(const std::string& programPath);
    mode_t Mode;  // KDE runs only service menus marked executable
};

const TIntegrationFile kFiles[] = {
    {"applications", "dorvale-folder.desktop", FolderEntryText, 0644},
    {"kio/servicemenus", "dorvale.desktop", ServiceMenuText, 0755},
    {"nautilus/scripts", "Dorvale", FilesScriptText, 0755},
};

std::string PathOf(const std::string& dataHome, const TIntegrationFile& file) {
    return dataHome + "/" + file.Folder + "/" + file.Name;
}

bool Remove(const std::string& dataHome, const TIntegrationFile& file, std::string& error) {
    const TFolderFd folder = OpenUserFolder(dataHome, file.Folder, false, std::nullopt, error);
    // A file of ours is never behind a link, so a link in the way leaves nothing to remove.
    if (!folder) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    // A file already gone counts as removed, so removal can be repeated.
    if (::unlinkat(folder.Get(), file.Name, 0) == 0 || errno == ENOENT) return true;
    // The comma operator sets the message first and then yields false as the result.
    return error = "Could not remove " + PathOf(dataHome, file) + ": " + std::strerror(errno), false;
}

bool Write(const std::string& dataHome, const TIntegrationFile& file, const std::string& text, std::string& error) {
    const TFolderFd folder = OpenUserFolder(dataHome, file.Folder, true, std::nullopt, error);
    if (!folder) return false;
    std::string reason;
    if (ReplaceUserFile(folder, file.Name, text, file.Mode, std::nullopt, reason)) return true;
    return error = "Could not write " + PathOf(dataHome, file) + ": " + reason, false;
}

}  // namespace

std::string DataHome(const std::function<const char*(const char*)>& getenv) {
    const char* data = getenv("XDG_DATA_HOME");
    // A relative value is passed over: "data" with HOME "/home/u" gives "/home/u/.local/share".
    if (data && data[0] == '/') return data;
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

std::vector<std::string> IntegrationFiles(const std::string& dataHome) {
    std::vector<std::string> paths;
    // Uses the same PathOf as the error messages, so both name a file alike.
    for (const auto& file : kFiles) paths.push_back(PathOf(dataHome, file));
    return paths;
}

bool UpdateFileManagerIntegration(bool enable, const std::string& programPath, const std::string& dataHome,
                                  std::string& error) {
    // Root for another user would make root-owned files in that user's home; the user's own
    // start brings the files up to date.
    if (ElevatedForUser()) return true;
    // Without this check PathOf would build paths from the root, such as
    // "/applications/dorvale-folder.desktop".
    if (dataHome.empty()) return error = "Neither XDG_DATA_HOME nor HOME names a folder", false;
    for (const auto& file : kFiles) {
        if (!enable) {
            if (!Remove(dataHome, file, error)) return false;
            continue;
        }
        const std::string text = file.Text(programPath);
        // An empty text is the builder's sign of failure. It is caught before Write, so an
        // existing file is not replaced by an empty one.
        if (text.empty()) return error = "The program's path cannot be written into " + PathOf(dataHome, file), false;
        if (!Write(dataHome, file, text, error)) return false;
    }
    return true;
}

}  // namespace dorvale
