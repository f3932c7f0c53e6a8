#include "instance_marker.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace dorvale {

int HoldInstanceMarker(const std::string& name) {
    sockaddr_un addr {};
    if (name.size() + 1 > sizeof addr.sun_path) return -1;
    addr.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract namespace: nothing on disk to clean up.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace dorvale
