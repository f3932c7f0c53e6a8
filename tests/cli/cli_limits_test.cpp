// dorvale-cli scanning a dump of a few hundred thousand entries (enough for the sort to split
// its work) in a child that may start only a few threads or map little memory: it finishes
// with the same table or fails with one line, and is never ended by a signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dump_image.h"
#include "le_bytes.h"
#include "ntfs_layout.h"
#include "record_builder.h"
#include "temp_dir.h"
#include "thread_limit.h"

namespace dorvale::test {
namespace {

constexpr uint32_t kR = 1024;
constexpr uint64_t kFolders = 500;
constexpr uint64_t kFiles = 220000;  // the sort splits into a part per 100000 entries

std::u16string Name(char16_t prefix, uint64_t n) {
    std::u16string name(1, prefix);
    for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
    return name;
}

// Each record carries its own number in its header, as a formatted volume's do.
void WriteRecord(std::ofstream& out, std::vector<uint8_t> record) {
    const uint64_t recno = static_cast<uint64_t>(out.tellp()) / kR;
    WriteU32(&record[ntfs::record::kRecordNumber], static_cast<uint32_t>(recno));
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
}

// Folders below the root, files spread over them; written record by record.
void WriteWideDump(const std::string& path) {
    const uint64_t first = 16, records = first + kFolders + kFiles;
    TMftImage system(kR);
    system.Reserve(records);
    PutSystemRecords(system);
    std::ofstream out(path, std::ios::binary);
    for (const auto& [n, record] : system.Records()) WriteRecord(out, record);
    for (uint64_t f = 0; f < kFolders; ++f)
        WriteRecord(out, TRecordBuilder(kR).Folder().StandardInfo(Ticks(2021, 3, 4)).FileName(Ref(5), Name(u'd', f)).Build());
    for (uint64_t i = 0; i < kFiles; ++i)
        WriteRecord(out, TRecordBuilder(kR)
                             .StandardInfo(Ticks(2022, 5, 6) + i)
                             .FileName(Ref(first + i % kFolders), Name(u'f', i))
                             .ResidentData(static_cast<uint32_t>(i * 7919 % 600))
                             .Build());
    const std::vector<uint8_t> trailer = EncodeTrailer(DumpGeometry(kR, 4096, records));
    out.write(reinterpret_cast<const char*>(trailer.data()), static_cast<std::streamsize>(trailer.size()));
    if (!out.flush()) throw std::runtime_error("could not write " + path);
}

struct TRun {
    int Status = -1;  // wait status
    std::string Out, Err;
};

class CliLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/dorvale-cli-limits-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FDir = pattern;
        ::chmod(FDir.c_str(), 0755);  // the limited child runs as another user
        FDump = FDir + "/wide.MFT";
        WriteWideDump(FDump);
        ::chmod(FDump.c_str(), 0644);
        FReference = Scan([] { return true; });
        ASSERT_TRUE(WIFEXITED(FReference.Status) && WEXITSTATUS(FReference.Status) == 0) << FReference.Err;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(FDir); }

    // dorvale-cli scan of the dump, `limit` applied in the child before it starts.
    static TRun Scan(const std::function<bool()>& limit) {
        const std::string out = FDir + "/out.csv", err = FDir + "/err.txt";
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        TRun run;
        if (outFd < 0 || errFd < 0) return run;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(outFd, STDOUT_FILENO);
            ::dup2(errFd, STDERR_FILENO);
            if (!limit()) ::_exit(126);
            const char* argv[] = {DORVALE_CLI, "scan", FDump.c_str(), "--format=csv", "--no-progress", nullptr};
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(outFd);
        ::close(errFd);
        if (child > 0) ::waitpid(child, &run.Status, 0);
        run.Out = ReadText(out);
        run.Err = ReadText(err);
        return run;
    }

    // Either the whole table or exit 1 with one line and no table.
    static void ExpectSameTableOrOneLineFailure(const TRun& run) {
        ASSERT_TRUE(WIFEXITED(run.Status)) << "ended by signal " << WTERMSIG(run.Status) << ": " << run.Err;
        if (WEXITSTATUS(run.Status) == 0) {
            EXPECT_TRUE(run.Out == FReference.Out) << "a different table";
            return;
        }
        EXPECT_EQ(WEXITSTATUS(run.Status), 1) << run.Err;
        EXPECT_EQ(run.Err.rfind("dorvale-cli: ", 0), 0u) << run.Err;
        EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "not one line: " << run.Err;
    }

    static std::string FDir, FDump;
    static TRun FReference;
};

std::string CliLimits::FDir, CliLimits::FDump;
TRun CliLimits::FReference;

TEST_F(CliLimits, FewThreads) {
    const std::string why = WhyThreadsCannotBeLimited();
    if (!why.empty()) GTEST_SKIP() << why;
    for (int extraThreads : {0, 1, 2}) {
        SCOPED_TRACE("threads that may start: " + std::to_string(extraThreads));
        const TRun run = Scan([=] { return LimitThreadsOfThisProcess(extraThreads); });
        ExpectSameTableOrOneLineFailure(run);
        // The scan itself needs one worker; beyond that, missing threads only cost time.
        if (extraThreads > 0) {
            EXPECT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0) << run.Err;
        }
    }
}

TEST_F(CliLimits, LittleAddressSpace) {
    for (rlim_t megabytes : {8, 16, 32, 64, 128, 256}) {
        SCOPED_TRACE("address space: " + std::to_string(megabytes) + " MiB");
        ExpectSameTableOrOneLineFailure(Scan([=] {
            const rlimit lim{megabytes << 20, megabytes << 20};
            return ::setrlimit(RLIMIT_AS, &lim) == 0;
        }));
    }
}

}  // namespace
}  // namespace dorvale::test
