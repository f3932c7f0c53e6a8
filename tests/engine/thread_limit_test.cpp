// ProcessMFTRecords where no thread can be started: the scan fails with a message instead of
// ending the process. Runs in a child process whose address space is limited.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "scan_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DORVALE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DORVALE_SANITIZED 1
#endif
#endif

namespace dorvale::test {
namespace {

#ifdef DORVALE_SANITIZED
TEST(ThreadLimit, NoRoomForTheWorkerFailsTheScan) {
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
}
#else
uint64_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// In the child: scan with a few MiB of address space left, which a thread's stack does not fit.
[[noreturn]] void ScanWithoutRoom(int out) {
    TMftImage mft(1024);
    mft.Put(30, TRecordBuilder().StandardInfo(1).FileName(Ref(5), u"a.txt").ResidentData(10).Build());
    PutSystemRecords(mft);
    auto s = OpenDump(MakeDump(mft, 4096));
    const rlimit limit{AddressSpaceInUse() + (4u << 20), RLIM_INFINITY};
    if (!s || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    s->ProcessMFTRecords(true);
    const std::string report = (s->WasError ? "error: " : "no error: ") + s->ErrorMEssage;
    if (::write(out, report.data(), report.size()) < 0) ::_exit(3);
    ::_exit(0);
}

TEST(ThreadLimit, NoRoomForTheWorkerFailsTheScan) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        ScanWithoutRoom(pipeFds[1]);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the scan ended the process (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report.rfind("error: ", 0), 0u) << report;
    EXPECT_GT(report.size(), 7u) << "an error without a message";
}
#endif

}  // namespace
}  // namespace dorvale::test
