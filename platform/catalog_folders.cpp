/*
 * Lists the visible sub-folders of a folder in byte order and finds one of them by name. The
 * search runs over the sorted list, so when several folders differ from the name only in case, the
 * first in byte order wins each time.
 */
#include "catalog_folders.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dorvale {

std::vector<std::string> ListCatalogFolders(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> folders;
    std::error_code error;
    fs::directory_iterator it(dir, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Kept apart from `error`, so an entry whose kind cannot be read is skipped without ending
        // the loop.
        std::error_code kindError;
        if (name.empty() || name[0] == '.' || !it->is_directory(kindError)) continue;
        folders.push_back(name);
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::string FindCatalogFolder(const std::string& dir, const std::string& name) {
    if (name.empty()) return {};
    const std::vector<std::string> folders = ListCatalogFolders(dir);
    if (std::find(folders.begin(), folders.end(), name) != folders.end()) return name;
    for (const std::string& folder : folders)
        if (::strcasecmp(folder.c_str(), name.c_str()) == 0) return folder;
    return {};
}

}  // namespace dorvale
