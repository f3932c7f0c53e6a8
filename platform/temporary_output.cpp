#include "temporary_output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

namespace dorvale {

namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// Read by the signal handler. A name is written only while its slot is not live, and the
// handler reads only live slots; the window may write a dump and a snapshot at once.
struct TLiveName {
    std::atomic<int> Live{0};
    int Folder = AT_FDCWD;
    char Name[4200];
};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr size_t kSlots = 8;
TLiveName gNames[kSlots];
struct sigaction gPrevious[kEndingSignals.size()];

// Owner of every slot and of the handlers, which stay installed while any slot is taken.
std::mutex gSlotsLock;
bool gTaken[kSlots];
int gTakenCount = 0;

extern "C" void RemoveAndExit(int signal) {
    for (TLiveName& n : gNames)
        if (n.Live.load(std::memory_order_acquire)) ::unlinkat(n.Folder, n.Name, 0);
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

bool Exists(int folder, const char* name) {
    struct stat st {};
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Where the file system has neither RENAME_NOREPLACE nor hard links, the check cannot be
// atomic; it is still made as late as possible.
int MoveWithoutReplacing(int folder, const char* from, const char* to) {
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(folder, from, folder, to, 0) == 0) {
        ::unlinkat(folder, from, 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    if (Exists(folder, to)) return EEXIST;
    return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

// A slot for one live name, the handlers installed with the first; -1 when all are taken,
// and that file then goes unremoved only if a signal ends the process.
int TakeSlot() {
    std::lock_guard lock(gSlotsLock);
    for (size_t i = 0; i < kSlots; ++i)
        if (!gTaken[i]) {
            gTaken[i] = true;
            if (gTakenCount++ == 0) InstallHandlers();
            return static_cast<int>(i);
        }
    return -1;
}

void GiveBackSlot(int slot) {
    std::lock_guard lock(gSlotsLock);
    gTaken[slot] = false;
    if (--gTakenCount == 0) RestoreHandlers();
}

}  // namespace

TTemporaryOutput::~TTemporaryOutput() {
    Remove();
    if (FSlot >= 0) GiveBackSlot(FSlot);
}

bool TTemporaryOutput::Create(int folder, const std::string& output) {
    static_assert(kCurrentFolder == AT_FDCWD);
    if (output.size() + 32 > sizeof gNames[0].Name) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (FSlot < 0) FSlot = TakeSlot();
    std::random_device random;
    TEndingSignalsBlocked blocked;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = output + ".partial-" + std::to_string(random() % 1000000);
        // Owner-only: a dump lists every name on a volume that only privileged users may read.
        FFd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FFd >= 0) {
            FName = name;
            FFolder = folder;
            if (FSlot >= 0) {
                gNames[FSlot].Folder = folder;
                std::memcpy(gNames[FSlot].Name, name.c_str(), name.size() + 1);
                gNames[FSlot].Live.store(1, std::memory_order_release);
            }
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
    const int error = replace ? (::renameat(FFolder, FName.c_str(), FFolder, output.c_str()) == 0 ? 0 : errno)
                              : MoveWithoutReplacing(FFolder, FName.c_str(), output.c_str());
    if (error == 0) {
        EndLive();
        FName.clear();
    }
    return error;
}

void TTemporaryOutput::Remove() {
    TEndingSignalsBlocked blocked;
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (!FName.empty()) ::unlinkat(FFolder, FName.c_str(), 0);
    FName.clear();
    EndLive();
}

void TTemporaryOutput::EndLive() {
    if (FSlot >= 0) gNames[FSlot].Live.store(0, std::memory_order_release);
}

}  // namespace dorvale
