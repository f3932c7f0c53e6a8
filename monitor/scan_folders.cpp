/*
 * Builds the folder paths in one pass over the file list: a folder's path is its parent's finished
 * path plus its own name, with the parent found through a map from record to position in the
 * result.
 */
#include "scan_folders.h"

#include <unordered_map>

#include "platform/names.h"

namespace dorvale {

std::vector<std::string> FolderPathsBelowRoot(const TNTFS_FILES& scan) {
    std::vector<std::string> paths;
    const TMFT_RECORD* root = scan.Root();
    if (!root) return paths;
    // Tree order puts every folder after its parent.
    std::unordered_map<const TMFT_RECORD*, size_t> index;
    for (const TMFT_RECORD* r : scan.FileList()) {
        if (!r || r == root || !r->IsFolder() || (r->DOSAttrib & kAttrReparsePoint) || !r->IsNamed()) continue;
        const std::string name = Utf16ToBytes({r->Filename, r->FilenameLen});
        if (r->ParentMFTRec == root) {
            index.emplace(r, paths.size());
            paths.push_back(name);
            continue;
        }
        const auto parent = index.find(r->ParentMFTRec);
        // A folder whose parent was left out, such as one below a reparse point, is left out too.
        if (parent == index.end()) continue;
        index.emplace(r, paths.size());
        paths.push_back(paths[parent->second] + "/" + name);
    }
    return paths;
}

}  // namespace dorvale
