// The files of a folder held open (user_files.h), listed and removed by name relative to its
// descriptor, so a folder swapped for a link meanwhile is never entered. Any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "user_files.h"

namespace dorvale {

struct TFolderFile {
    std::string Name;
    uint64_t Size = 0;
};

// The regular files directly in `folder`; links and anything else are left out. False with
// `error` when the folder cannot be listed.
bool ListRegularFiles(const TFolderFd& folder, std::vector<TFolderFile>& files, std::string& error);
// False with `error` when `name` cannot be removed from `folder`.
bool RemoveFileAt(const TFolderFd& folder, const std::string& name, std::string& error);

}  // namespace dorvale
