/*
 * Lists and removes the entries of a folder the caller holds open, naming them relative to its
 * descriptor.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "byte_source.h"
#include "folder_files.h"

namespace dorvale {

bool ListRegularFiles(const TFolderFd& folder, std::vector<TFolderFile>& files, std::string& error) {
    files.clear();
    // A second descriptor is opened because closedir closes the one it was given; the caller's
    // stays open.
    const int fd = ::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        // Read before close, which may change errno.
        error = SystemMessage(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        // An entry that vanished since readdir fails here and is skipped.
        if (::fstatat(folder.Get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            files.push_back({e->d_name, static_cast<uint64_t>(st.st_size)});
    }
    ::closedir(dir);
    return true;
}

bool RemoveFileAt(const TFolderFd& folder, const std::string& name, std::string& error) {
    if (::unlinkat(folder.Get(), name.c_str(), 0) == 0) return true;
    error = name + ": " + SystemMessage(errno);
    return false;
}

}  // namespace dorvale
