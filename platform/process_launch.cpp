/*
 * Starts a program and learns whether it came up, through a socket name both sides know. The
 * waiting side listens, spawns, then checks socket and child in turn until a connection, an exit
 * or the deadline. The started program calls ReportStarted, where the connection itself is the
 * message and no bytes are sent.
 */
#include "process_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>

extern char** environ;

namespace dorvale {

namespace {

pid_t Spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> raw;
    // The pointers borrow from `argv`, which outlives the spawn call; the const_cast only
    // satisfies its signature.
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ) == 0 ? pid : -1;
}

// An abstract-namespace address: no file to clean up, and reachable across pkexec.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& addr) {
    addr = {};
    // The leading NUL takes one byte of sun_path, so a name must be at least one byte shorter than
    // the array.
    if (name.empty() || name.size() + 1 > sizeof addr.sun_path) return 0;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    // In the abstract namespace the length is part of the name, so trailing zeros must not be
    // counted: six characters give the path's offset plus 7.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

int ListenOn(const std::string& name) {
    sockaddr_un addr;
    const socklen_t len = AbstractAddress(name, addr);
    if (len == 0) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One look at the child and the socket, waiting at most `waitMs` on the socket.
bool Settled(int listener, pid_t pid, int waitMs, TReportWait& result) {
    pollfd p{listener, POLLIN, 0};
    // The socket comes before the child, so a report already waiting wins over an exit.
    if (::poll(&p, 1, waitMs) > 0 && (p.revents & POLLIN)) {
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) ::close(peer);
        result.Kind = TReportWait::Reported;
        return true;
    }
    int status = 0;
    // This also reaps an ended child, after which its pid may be reused.
    if (::waitpid(pid, &status, WNOHANG) != pid) return false;
    result.Kind = TReportWait::Ended;
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

}  // namespace

TReportWait StartAndAwaitReport(const std::vector<std::string>& argv, const std::string& reportName, int patienceMs) {
    TReportWait result;
    // Listening must precede the spawn, or a quick child would find nobody to report to. If the
    // name is taken, nothing is started.
    const int listener = ListenOn(reportName);
    if (listener < 0) return result;
    result.Pid = Spawn(argv);
    if (result.Pid > 0) {
        result.Kind = TReportWait::Silent;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
        // Each turn waits up to 100 ms, so the total can overrun `patienceMs` by about that much,
        // and even zero patience gets one look.
        while (!Settled(listener, result.Pid, 100, result) && std::chrono::steady_clock::now() < deadline) {
        }
    }
    ::close(listener);
    return result;
}

bool ReportStarted(const std::string& reportName) {
    sockaddr_un addr;
    const socklen_t len = AbstractAddress(reportName, addr);
    if (len == 0) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // connect succeeds once the connection is queued, without waiting for accept.
    const bool heard = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return heard;
}

bool CanOpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string ProgramPath() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace dorvale
