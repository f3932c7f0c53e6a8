/*
 * Keeps /proc/self/mountinfo open without reading it and polls it for POLLPRI.
 */
#include "mount_table_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace dorvale {

TMountTableWatch::TMountTableWatch() : FFd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

TMountTableWatch::~TMountTableWatch() {
    if (FFd >= 0) ::close(FFd);
}

bool TMountTableWatch::WaitForChange(int timeoutMs) const {
    if (FFd < 0) return false;
    pollfd p{FFd, POLLPRI, 0};
    // poll also counts POLLERR, so a positive result alone proves no change.
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLPRI) != 0;
}

}  // namespace dorvale
