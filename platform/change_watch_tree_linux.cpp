/*
 * Walks the folders below a watched root and drains change notifications from a descriptor.
 * Folders are named by paths relative to the root, and the empty string stands for the root
 * itself. The walk opens each folder, hands the descriptor to the visitor, lists the subfolders
 * and closes it again, so a visitor must not keep the descriptor itself.
 */
#include "change_watch_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace dorvale {

std::string JoinRelative(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

std::string AbsoluteOf(const std::string& root, const std::string& rel) {
    if (rel.empty()) return root;
    return !root.empty() && root.back() == '/' ? root + rel : root + "/" + rel;
}

// The character after the prefix must be a slash, so "a/bc" is not below "a/b" while "a/b/c" is.
// The empty prefix is the root and holds every path.
bool IsAtOrBelow(const std::string& path, const std::string& prefix) {
    if (prefix.empty()) return true;
    if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int OpenWatchedFolder(const std::string& root, const std::string& rel) {
    // The watched folder itself may be a link to a folder; nothing below it is followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (rel.empty() ? 0 : O_NOFOLLOW);
    return ::open(AbsoluteOf(root, rel).c_str(), flags);
}

namespace {

// Subfolders of one open folder on the same device, by name.
std::vector<std::string> SubfoldersOf(int fd, dev_t device) {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so the listing runs on a duplicate and the
    // caller's fd stays open.
    const int listFd = ::dup(fd);
    if (listFd < 0) return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Some file systems report no type, so DT_UNKNOWN goes on to the fstatat below, which
        // decides.
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Comparing devices keeps the walk from descending into other file systems mounted below
        // the root.
        if (S_ISDIR(st.st_mode) && st.st_dev == device) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

void WalkWatchedFolders(const std::string& root, const std::string& start,
                        const std::function<bool(const std::string& rel, int fd)>& visit) {
    struct stat rootStat {};
    if (::stat(root.c_str(), &rootStat) != 0) return;
    std::vector<std::string> pending{start};
    while (!pending.empty()) {
        const std::string rel = std::move(pending.back());
        pending.pop_back();
        const int fd = OpenWatchedFolder(root, rel);
        // A folder that has vanished or cannot be opened is skipped, and the rest of the walk goes
        // on.
        if (fd < 0) continue;
        const bool more = visit(rel, fd);
        std::vector<std::string> children = more ? SubfoldersOf(fd, rootStat.st_dev) : std::vector<std::string>();
        ::close(fd);
        if (!more) return;
        // The stack is popped from its end, so pushing in reverse visits children in listing
        // order, each with its whole subtree before the next.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(JoinRelative(rel, *it));
    }
}

bool ReadUntilEmpty(int fd, const std::function<void(const uint8_t* bytes, size_t size)>& decode,
                    std::string& error) {
    alignas(8) uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // EAGAIN means a non-blocking descriptor is drained, which is the one successful way out;
        // end of file counts as a failure.
        if (got < 0 && errno == EAGAIN) return true;
        if (got <= 0) {
            error = got < 0 ? std::strerror(errno) : "the change notification ended";
            return false;
        }
        decode(buffer, static_cast<size_t>(got));
    }
}

}  // namespace dorvale
