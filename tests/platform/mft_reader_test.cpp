// The one-shot MFT reader's stream: the command pkexec would run, run directly. Reading a real
// volume needs a loop device and so root; those cases skip without.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "mft_reader.h"
#include "ntfs_files.h"
#include "scan_sequence.h"
#include "loop_fixture.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

const std::string kCli = DORVALE_CLI;
const std::string kFixtures = DORVALE_FIXTURES_DIR;

// Decides whether a missing fixture fails the test or skips it. The value must be exactly "true";
// CI=1 counts as a local run.
bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The reader's run to its end.
TMftReaderStream::TStep RunToEnd(TMftReaderStream& reader) {
    TMftReaderStream::TStep step;
    // The rounds have no limit, so this suits only a child that ends by itself.
    while ((step = reader.Pump(1000)) == TMftReaderStream::TStep::Reading) {
    }
    return step;
}

// The state letter of /proc/PID/stat ('S' sleeping, 'Z' zombie), or 0 once no such process is left.
char ProcessState(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold spaces and ')', so the last ')'
    // is the one to count from: in "12 (a) b) S 1" the state is two characters after it.
    const auto paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

// Polls every 10 ms, for about ten seconds at most. A zombie still has its stat entry and so
// counts as not gone, which makes this a test of reaping and not just of ending.
bool WaitUntilGone(pid_t pid) {
    for (int i = 0; i < 1000 && ProcessState(pid) != 0; ++i) ::usleep(10000);
    return ProcessState(pid) == 0;
}

// Every entry of a finished scan, one line each, in tree order.
std::string Listing(TNTFS_FILES& scanner) {
    // A failed scan comes back as text instead of stopping the test, so the caller's comparison
    // prints the reason.
    if (TScanSequence().Run(scanner) != TScanOutcome::Complete) return "scan failed: " + scanner.ErrorMEssage;
    std::ostringstream out;
    for (const TMFT_RECORD* r : scanner.FileList()) {
        const std::u16string path = scanner.GetFullPath(r);
        // Each UTF-16 unit is cut to one char, so the listing serves to compare two scans of a
        // volume, not to show names outside Latin-1.
        out << std::string(path.begin(), path.end()) << '|' << r->FileSize << '|' << r->AllocSize << '|'
            << r->DOSAttrib << '|' << r->ModifiedDate << '|' << r->SubFoldersTotSize << '|'
            << r->SubFoldersTotSizeAlloc << '|' << r->SubFoldersNumFiles << '\n';
    }
    return out.str();
}

TEST(MftReader, AStreamedDumpOfARealVolumeGivesTheTableOfADirectScan) {
    const std::string packed = kFixtures + "/win10-4k.ntfs.xz";
    if (::access(packed.c_str(), R_OK) != 0) {
        // Without this a CI run would go green with the main case skipped.
        if (InCi()) FAIL() << "missing fixture " << packed;
        GTEST_SKIP() << "no fixture " << packed;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
    TTempDir dir;
    const std::string image = dir.File("win10-4k.ntfs");
    ASSERT_EQ(std::system(("xz -dc '" + packed + "' | cp --sparse=always /dev/stdin '" + image + "'").c_str()), 0);
    // Declared after dir, so it is destroyed first, while the image it was made from still exists.
    const TLoopDevice loop(image);
    if (loop.Device().empty()) GTEST_SKIP() << "no loop device could be set up";

    TMftReaderStream reader;
    std::string error;
    ASSERT_TRUE(reader.Start({kCli, "dump-mft", loop.Device(), "-"}, error)) << error;
    ASSERT_EQ(RunToEnd(reader), TMftReaderStream::TStep::Finished) << reader.Error();
    auto dump = reader.TakeDump(error);
    ASSERT_NE(dump, nullptr) << error;
    // Size is read here because the dump is moved into the scanner further down.
    EXPECT_EQ(dump->Size(), reader.Received());
    // The standard output carries the dump and nothing else: the bytes of a dump to a file.
    const std::string file = dir.File("file.MFT");
    ASSERT_EQ(std::system(("'" + kCli + "' dump-mft '" + loop.Device() + "' '" + file + "'").c_str()), 0);
    const std::string written = ReadText(file);
    std::string streamed(dump->Size(), '\0');
    ASSERT_EQ(dump->ReadFully(reinterpret_cast<uint8_t*>(streamed.data()), streamed.size(), 0), streamed.size());
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not megabytes of
    // binary data.
    EXPECT_TRUE(streamed == written) << streamed.size() << " bytes streamed, " << written.size() << " written";
    auto scanner = TNTFS_FILES::CreateDump(std::move(dump), loop.Device(), error);
    ASSERT_NE(scanner, nullptr) << error;
    // The direct scan reads the image file itself, without the loop device or the dump, so the two
    // listings come by separate ways.
    auto direct = TNTFS_FILES::Create(image, error);
    ASSERT_NE(direct, nullptr) << error;
    const std::string expected = Listing(*direct);
    // Two scans failing with the same message would also compare equal; the length rules that out.
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(Listing(*scanner), expected);
}

TEST(MftReader, ABlockDeviceWithoutNtfsIsRefusedWithNothingStreamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
    TTempDir dir;
    WriteText(dir.File("zeros"), std::string(1 << 20, '\0'));
    const TLoopDevice loop(dir.File("zeros"));
    if (loop.Device().empty()) GTEST_SKIP() << "no loop device could be set up";
    TMftReaderStream reader;
    std::string error;
    // Start succeeds because the program itself can be run; its refusal of the volume only shows
    // up while pumping.
    ASSERT_TRUE(reader.Start({kCli, "dump-mft", loop.Device(), "-"}, error)) << error;
    EXPECT_EQ(RunToEnd(reader), TMftReaderStream::TStep::Failed);
    EXPECT_EQ(reader.Error(), "dorvale-cli: Could not get volume data for " + loop.Device() +
                                  ", Error: not an NTFS volume");
    EXPECT_EQ(reader.Received(), 0u);
}

TEST(MftReader, AFailedReaderIsReportedInItsOwnWordsAndPkexecsRefusalByItsStatus) {
    TTempDir dir;
    WriteText(dir.File("plain"), std::string(4096, 'x'));
    using S = TMftReaderStream::TStep;
    struct TCase {
        std::vector<std::string> Argv;
        S Step;
        std::string Error;
    };
    // Statuses 126 and 127 are the ones pkexec uses when authorization is dismissed or not
    // obtained, and they give Refused; other endings here give Failed. What the child wrote to its
    // standard error wins over the status: "Not authorized" with 127 is reported as that text
    // without its newline, while a silent exit 126 gets a message built from the number. A silent
    // exit 0 without a dump is a failure too.
    const std::vector<TCase> cases = {
        {{kCli, "dump-mft", dir.File("plain"), "-"}, S::Failed,
         "dorvale-cli: " + dir.File("plain") + " is not a block device"},
        {{kCli, "dump-mft", "/dev/null", "-"}, S::Failed, "dorvale-cli: /dev/null is not a block device"},
        {{"/usr/bin/env", "PKEXEC_UID=1000", kCli, "dump-mft", "/dev/null", dir.File("out")}, S::Failed,
         "dorvale-cli: started through pkexec, dump-mft writes only to the standard output"},
        {{"/bin/sh", "-c", "exit 126"}, S::Refused, "the MFT reader ended with status 126"},
        {{"/bin/sh", "-c", "printf 'part of a dump'; echo 'Not authorized' >&2; exit 127"}, S::Refused,
         "Not authorized"},
        {{"/bin/sh", "-c", "echo 'Not authorized' >&2; exit 1"}, S::Failed, "Not authorized"},
        {{"/bin/sh", "-c", "kill -TERM $$"}, S::Failed, "the MFT reader was ended by signal 15"},
        {{"/bin/true"}, S::Failed, "the MFT reader ended with status 0"},
    };
    for (const auto& c : cases) {
        TMftReaderStream reader;
        std::string error;
        ASSERT_TRUE(reader.Start(c.Argv, error)) << error;
        EXPECT_EQ(RunToEnd(reader), c.Step) << c.Argv.back();
        EXPECT_EQ(reader.Error(), c.Error);
        // The last step stays: pumping an ended reader again repeats its result.
        EXPECT_EQ(reader.Pump(0), c.Step) << c.Argv.back();
        // Holds even for the case that had already sent "part of a dump": a partial stream is
        // never handed out.
        EXPECT_EQ(reader.TakeDump(error), nullptr);
    }
}

TEST(MftReader, AProgramThatCannotStartIsAnErrorAndPathIsNotSearched) {
    // A bare "sh" would be found by a search of PATH, so its failure shows that the name is taken
    // as a path. The error must come from Start itself, not from a later Pump.
    for (const std::string program : {"/nonexistent/dorvale-reader", "sh"}) {
        TMftReaderStream reader;
        std::string error;
        EXPECT_FALSE(reader.Start({program, "-c", "true"}, error));
        EXPECT_EQ(error, "Could not start " + program + ": No such file or directory");
    }
}

TEST(MftReader, CancelEndsAReaderThatIsStillWriting) {
    TMftReaderStream reader;
    std::string error;
    // yes writes without end, so once 1 MiB has arrived the child is still writing when Cancel
    // comes.
    ASSERT_TRUE(reader.Start({"/usr/bin/yes", "dump"}, error)) << error;
    while (reader.Received() < (1u << 20)) ASSERT_EQ(reader.Pump(1000), TMftReaderStream::TStep::Reading);
    reader.Cancel();
    EXPECT_TRUE(reader.Cancelled());
    // A cancelled reader gives the same step as a failed one; Cancelled() is what tells them
    // apart.
    EXPECT_EQ(reader.Pump(0), TMftReaderStream::TStep::Failed);
    EXPECT_EQ(reader.TakeDump(error), nullptr);
}

// A reader that runs as root takes no signal from us and may read on for long: Cancel lets it
// go at once, and it is reaped whenever it ends instead of staying a zombie.
TEST(MftReader, CancelDoesNotWaitForAReaderOutOfReachAndReapsItOnceItEnds) {
    TMftReaderStream reader;
    std::string error;
    // An ignored signal stays ignored across exec, so sleep does not react to TERM either.
    // "started" is printed after the trap is set, so waiting for it keeps Cancel from coming too
    // early. exec keeps the process id, so the later kill hits sleep itself.
    ASSERT_TRUE(reader.Start({"/bin/sh", "-c", "trap '' TERM; printf started; exec sleep 1000"}, error)) << error;
    while (reader.Received() == 0) ASSERT_EQ(reader.Pump(1000), TMftReaderStream::TStep::Reading);
    // Has to be read before Cancel, which resets it to -1.
    const pid_t pid = reader.Pid();
    ASSERT_GT(pid, 0);
    reader.Cancel();
    EXPECT_EQ(reader.Pid(), -1);
    // Neither gone nor a zombie means that Cancel returned while the child was still running.
    const char running = ProcessState(pid);
    EXPECT_TRUE(running != 0 && running != 'Z') << "Cancel waited for the reader to end: " << running;
    // The test only kills the child and does not wait for it, so its entry can vanish only if the
    // reader's side reaps it.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(WaitUntilGone(pid)) << "the ended reader is left a zombie: " << ProcessState(pid);
}

}  // namespace
}  // namespace dorvale
