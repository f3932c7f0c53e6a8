#include "mft_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "fd_output.h"

extern char** environ;

namespace dorvale {

namespace {

constexpr size_t kPieceSize = 1 << 20;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The last line the reader wrote to its standard error, without its trailing newline.
std::string LastLine(int fd) {
    std::string text;
    char piece[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, piece, sizeof piece, at);
        if (n <= 0) break;
        text.append(piece, static_cast<size_t>(n));
        at += n;
        if (text.size() > 65536) text.erase(0, text.size() - 65536);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto newline = text.find_last_of("\r\n");
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

std::string StatusText(int status) {
    if (WIFSIGNALED(status)) return "the MFT reader was ended by signal " + std::to_string(WTERMSIG(status));
    return "the MFT reader ended with status " + std::to_string(WEXITSTATUS(status));
}

// The reader's standard output into `out`, its standard error into `err`; SIGPIPE back to
// its default so that a closed pipe ends it.
pid_t SpawnWithOutput(const std::vector<std::string>& argv, int out, int err, int& spawnError) {
    std::vector<char*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    spawnError = ::posix_spawn(&pid, raw[0], &actions, &attributes, raw.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawnError == 0 ? pid : -1;
}

// pkexec's statuses when it did not run the program.
bool RefusedByPkexec(int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
}

// A reader out of our signals' reach may take long to end; the window must neither wait for
// it nor leave it a zombie.
void ReapWhenEnded(pid_t pid) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the reader stays a zombie rather than hold the window.
    }
}

}  // namespace

TMftReaderStream::~TMftReaderStream() {
    if (FPid > 0) EndReader();
    CloseAll();
}

bool TMftReaderStream::Start(const std::vector<std::string>& argv, std::string& error) {
    if (argv.empty() || FPid > 0) return error = "no MFT reader to start", false;
    int pipeFds[2];
    FSpool = ::memfd_create("dorvale-mft", MFD_CLOEXEC);
    FErrors = ::memfd_create("dorvale-mft-errors", MFD_CLOEXEC);
    if (FSpool < 0 || FErrors < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = SystemMessage(errno);
        CloseAll();
        return false;
    }
    int spawnError = 0;
    FPid = SpawnWithOutput(argv, pipeFds[1], FErrors, spawnError);
    ::close(pipeFds[1]);
    FPipe = pipeFds[0];
    if (FPid <= 0) {
        error = "Could not start " + argv[0] + ": " + SystemMessage(spawnError);
        CloseAll();
        return false;
    }
    FProcess = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));  // glibc 2.36 declares it without C linkage
    return true;
}

TMftReaderStream::TStep TMftReaderStream::Pump(int waitMs) {
    if (FPid <= 0) return FError.empty() ? TStep::Finished : FRefused ? TStep::Refused : TStep::Failed;
    if (FPipe < 0) return AwaitEnd(waitMs);
    pollfd p{FPipe, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready < 0 && errno != EINTR) return Fail(SystemMessage(errno));
    if (ready <= 0) return TStep::Reading;
    FPiece.resize(kPieceSize);
    const ssize_t n = ::read(FPipe, FPiece.data(), FPiece.size());
    if (n < 0) return errno == EINTR || errno == EAGAIN ? TStep::Reading : Fail(SystemMessage(errno));
    if (n == 0) {
        CloseFd(FPipe);
        return AwaitEnd(0);
    }
    if (const int error = WriteFully(FSpool, reinterpret_cast<const char*>(FPiece.data()), static_cast<size_t>(n)))
        return Fail(SystemMessage(error) + " keeping the MFT dump in memory");
    FReceived += static_cast<uint64_t>(n);
    return TStep::Reading;
}

void TMftReaderStream::Cancel() {
    if (FPid <= 0) return;
    FCancelled = true;
    EndReader();
    FError = "cancelled";
    CloseAll();
}

void TMftReaderStream::EndReader() {
    CloseFd(FPipe);
    ::kill(FPid, SIGTERM);  // refused once the reader runs as root; the closed pipe ends it then
    ReapWhenEnded(FPid);
    FPid = -1;
    CloseFd(FProcess);
}

std::unique_ptr<TByteSource> TMftReaderStream::TakeDump(std::string& error) {
    if (FSpool < 0 || FPid > 0 || !FError.empty()) return error = "the MFT dump is not complete", nullptr;
    auto dump = OpenByteSource("/proc/self/fd/" + std::to_string(FSpool), error);
    CloseAll();
    return dump;
}

TMftReaderStream::TStep TMftReaderStream::Fail(const std::string& error) {
    EndReader();
    FError = error;
    CloseAll();
    return TStep::Failed;
}

// The pipe closed; once the reader ended, its status tells a whole dump from a failure.
TMftReaderStream::TStep TMftReaderStream::AwaitEnd(int waitMs) {
    pollfd p{FProcess, POLLIN, 0};  // without a process descriptor this only waits
    ::poll(&p, 1, waitMs);
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) != FPid) return TStep::Reading;
    FPid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && FReceived > 0) {
        CloseFd(FProcess);
        return TStep::Finished;
    }
    const std::string said = LastLine(FErrors);
    FError = said.empty() ? StatusText(status) : said;
    CloseAll();
    FRefused = RefusedByPkexec(status);
    return FRefused ? TStep::Refused : TStep::Failed;
}

void TMftReaderStream::CloseAll() {
    CloseFd(FPipe);
    CloseFd(FProcess);
    CloseFd(FSpool);
    CloseFd(FErrors);
}

}  // namespace dorvale
