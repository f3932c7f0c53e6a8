/*
 * Opens a path in two steps: an O_PATH descriptor pins the node, fstat tells its kind, and only an
 * accepted node is opened for reading. Failures are reported in the result, with Fd left at -1.
 */
#include "node_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "byte_source.h"

namespace dorvale {

namespace {

bool Accepted(const struct stat& st, TNodeKinds kinds) {
    // Block devices pass for both kinds; only regular files depend on `kinds`.
    if (S_ISBLK(st.st_mode)) return true;
    return kinds == TNodeKinds::FilesAndBlockDevices && S_ISREG(st.st_mode);
}

std::string WrongKindText(const struct stat& st, TNodeKinds kinds) {
    if (S_ISDIR(st.st_mode)) return SystemMessage(EISDIR);
    return kinds == TNodeKinds::BlockDevices ? "Not a block device" : "Not a file or block device";
}

}  // namespace

TNodeOpen OpenNodeForReading(const std::string& path, TNodeKinds kinds) {
    TNodeOpen result;
    const int node = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (node < 0) return result.Error = SystemMessage(errno), result;
    if (::fstat(node, &result.Stat) != 0) {
        result.Error = SystemMessage(errno);
    } else if (!Accepted(result.Stat, kinds)) {
        result.WrongKind = true;
        result.Error = WrongKindText(result.Stat, kinds);
    } else {
        result.Fd = ::open(("/proc/self/fd/" + std::to_string(node)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        // errno is turned into text before the close below can change it.
        if (result.Fd < 0) result.Error = SystemMessage(errno);
    }
    ::close(node);
    return result;
}

}  // namespace dorvale
