/*
 * Answers two questions about a path, each with one system call, and turns a failure into the
 * system's message.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "byte_source.h"
#include "folder_target.h"

namespace dorvale {

bool IsFolderTarget(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = SystemMessage(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded, so errno holds no reason; ENOTDIR supplies it.
        error = SystemMessage(ENOTDIR);
        return false;
    }
    return true;
}

bool CanOpenFolder(const std::string& path, std::string& error) {
    // Opening is itself the permission test.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemMessage(errno);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace dorvale
