#include "temporary_output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

namespace dorvale {

namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// Read by the signal handler: the name is written only while the signals are blocked.
volatile sig_atomic_t gLive = 0;
char gName[4200];
struct sigaction gPrevious[kEndingSignals.size()];

extern "C" void RemoveAndExit(int signal) {
    if (gLive) ::unlink(gName);
    ::_exit(128 + signal);
}

// Keeps the ending signals from arriving between a file operation and the note of it.
class TEndingSignalsBlocked {
public:
    TEndingSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kEndingSignals) sigaddset(&set, s);
        ::pthread_sigmask(SIG_BLOCK, &set, &FBefore);
    }
    ~TEndingSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
    TEndingSignalsBlocked(const TEndingSignalsBlocked&) = delete;
    TEndingSignalsBlocked& operator=(const TEndingSignalsBlocked&) = delete;

private:
    sigset_t FBefore;
};

// Signals that are ignored (nohup) stay ignored.
void InstallHandlers() {
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], nullptr, &gPrevious[i]);
        if (gPrevious[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndExit;
        sigfillset(&action.sa_mask);
        ::sigaction(kEndingSignals[i], &action, nullptr);
    }
}

void RestoreHandlers() {
    for (size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Where the file system has neither RENAME_NOREPLACE nor hard links, the check cannot be
// atomic; it is still made as late as possible.
int MoveWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    if (Exists(to)) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

}  // namespace

TTemporaryOutput::~TTemporaryOutput() {
    Remove();
    if (FHandlersInstalled) RestoreHandlers();
}

bool TTemporaryOutput::Create(const std::string& output) {
    if (output.size() + 32 > sizeof gName) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (!FHandlersInstalled) InstallHandlers();
    FHandlersInstalled = true;
    std::random_device random;
    TEndingSignalsBlocked blocked;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = output + ".partial-" + std::to_string(random() % 1000000);
        // Owner-only: a dump lists every name on a volume that only privileged users may read.
        FFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FFd >= 0) {
            FName = name;
            std::memcpy(gName, name.c_str(), name.size() + 1);
            gLive = 1;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

int TTemporaryOutput::SyncAndClose() {
    int error = ::fsync(FFd) == 0 ? 0 : errno;
    if (::close(FFd) != 0 && error == 0) error = errno;
    FFd = -1;
    return error;
}

int TTemporaryOutput::Publish(const std::string& output, bool replace) {
    TEndingSignalsBlocked blocked;
    const int error = replace ? (::rename(FName.c_str(), output.c_str()) == 0 ? 0 : errno)
                              : MoveWithoutReplacing(FName.c_str(), output.c_str());
    if (error == 0) {
        gLive = 0;
        FName.clear();
    }
    return error;
}

void TTemporaryOutput::Remove() {
    TEndingSignalsBlocked blocked;
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (!FName.empty()) ::unlink(FName.c_str());
    FName.clear();
    gLive = 0;
}

}  // namespace dorvale
