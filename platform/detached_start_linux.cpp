/*
 * Starts a program detached through two forks, and separately builds the argument vector that
 * drops from root to the user behind pkexec. StartDetached runs argv as given, so a caller that
 * wants the change of user passes it through ForInvokingUser first. A close-on-exec pipe carries
 * the result back: a successful exec closes it empty, a failure writes errno into it.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "detached_start.h"
#include "pkexec_user.h"

namespace dorvale {

namespace {

void ReportError(int report, int error) {
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
}

// In the grandchild: only calls that are safe after fork in a threaded process.
[[noreturn]] void ExecIn(char* const* argv, const char* folder, int report) {
    int error = 0;
    // A failed chdir skips the exec, so the program never runs in the wrong folder.
    if (folder && ::chdir(folder) != 0) error = errno;
    if (error == 0) {
        ::execvp(argv[0], argv);
        error = errno;
    }
    ReportError(report, error);
    ::_exit(127);
}

}  // namespace

std::vector<std::string> ForInvokingUser(const std::vector<std::string>& argv, const char* pkexecUid, unsigned euid) {
    const std::optional<uid_t> uid = ParsePkexecUid(pkexecUid);
    // Nothing to start is never turned into starting runuser alone.
    if (euid != 0 || !uid || *uid == 0 || argv.empty()) return argv;
    const passwd* user = ::getpwuid(*uid);
    // A uid without a name still must not get root: drop to it by number.
    std::vector<std::string> result =
        user ? std::vector<std::string>{"runuser", "-u", user->pw_name, "--"}
             : std::vector<std::string>{"setpriv", "--reuid=" + std::to_string(*uid), "--regid=" + std::to_string(*uid),
                                        "--clear-groups", "--"};
    result.insert(result.end(), argv.begin(), argv.end());
    return result;
}

std::vector<std::string> ForInvokingUser(const std::vector<std::string>& argv) {
    return ForInvokingUser(argv, std::getenv("PKEXEC_UID"), ::geteuid());
}

// A one-element probe grows only when a prefix is added: to five elements with runuser, to six
// with setpriv.
bool StartsAsOtherUser() { return ForInvokingUser({"x"}).size() > 1; }

bool StartDetached(const std::vector<std::string>& argv, const std::string& folder, std::string& failure) {
    if (argv.empty()) return false;
    // The argument array is built before the fork, because allocating memory in the child of a
    // threaded process could deadlock.
    std::vector<char*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    const char* where = folder.empty() ? nullptr : folder.c_str();
    const pid_t child = ::fork();
    if (child == 0) {
        // The middle process ends at once, so the program is nobody's zombie.
        ::setsid();
        // This second fork comes after setsid, so the program is in the new session without
        // leading it and cannot acquire a controlling terminal by opening one.
        const pid_t program = ::fork();
        if (program == 0) ExecIn(raw.data(), where, pipeFds[1]);
        if (program < 0) ReportError(pipeFds[1], errno);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        failure = std::strerror(errno);
        ::close(pipeFds[0]);
        return false;
    }
    int status = 0;
    // The middle process exits at once, so this wait is short and reaps it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    // The parent has closed its own write end by now; otherwise this read would never see the end
    // of the pipe after a successful exec.
    while ((got = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        failure = std::strerror(error);
        return false;
    }
    return true;
}

}  // namespace dorvale
