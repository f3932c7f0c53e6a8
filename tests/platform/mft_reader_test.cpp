// The one-shot MFT reader's stream: the command pkexec would run, run directly. Reading a real
// volume needs a loop device and so root; those cases skip without.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "mft_reader.h"
#include "ntfs_files.h"
#include "scan_sequence.h"
#include "command_output.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

const std::string kCli = DORVALE_CLI;
const std::string kFixtures = DORVALE_FIXTURES_DIR;

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The reader's run to its end.
TMftReaderStream::TStep RunToEnd(TMftReaderStream& reader) {
    TMftReaderStream::TStep step;
    while ((step = reader.Pump(1000)) == TMftReaderStream::TStep::Reading) {
    }
    return step;
}

// Every entry of a finished scan, one line each, in tree order.
std::string Listing(TNTFS_FILES& scanner) {
    if (TScanSequence().Run(scanner) != TScanOutcome::Complete) return "scan failed: " + scanner.ErrorMEssage;
    std::ostringstream out;
    for (const TMFT_RECORD* r : scanner.FileList()) {
        const std::u16string path = scanner.GetFullPath(r);
        out << std::string(path.begin(), path.end()) << '|' << r->FileSize << '|' << r->AllocSize << '|'
            << r->DOSAttrib << '|' << r->ModifiedDate << '|' << r->SubFoldersTotSize << '|'
            << r->SubFoldersTotSizeAlloc << '|' << r->SubFoldersNumFiles << '\n';
    }
    return out.str();
}

// A read-only loop device over an unpacked fixture, detached afterwards.
class TLoopFixture {
public:
    explicit TLoopFixture(const std::string& image) {
        FDevice = CommandOutput("losetup -f --show -r '" + image + "' 2>/dev/null");
    }
    ~TLoopFixture() {
        if (!FDevice.empty()) std::system(("losetup -d '" + FDevice + "'").c_str());
    }
    const std::string& Device() const { return FDevice; }

private:
    std::string FDevice;
};

TEST(MftReader, AStreamedDumpOfARealVolumeGivesTheTableOfADirectScan) {
    const std::string packed = kFixtures + "/win10-4k.ntfs.xz";
    if (::access(packed.c_str(), R_OK) != 0) {
        if (InCi()) FAIL() << "missing fixture " << packed;
        GTEST_SKIP() << "no fixture " << packed;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
    TTempDir dir;
    const std::string image = dir.File("win10-4k.ntfs");
    ASSERT_EQ(std::system(("xz -dc '" + packed + "' | cp --sparse=always /dev/stdin '" + image + "'").c_str()), 0);
    const TLoopFixture loop(image);
    if (loop.Device().empty()) GTEST_SKIP() << "no loop device could be set up";

    TMftReaderStream reader;
    std::string error;
    ASSERT_TRUE(reader.Start({kCli, "dump-mft", loop.Device(), "-"}, error)) << error;
    ASSERT_EQ(RunToEnd(reader), TMftReaderStream::TStep::Finished) << reader.Error();
    auto dump = reader.TakeDump(error);
    ASSERT_NE(dump, nullptr) << error;
    EXPECT_EQ(dump->Size(), reader.Received());
    // The standard output carries the dump and nothing else: the bytes of a dump to a file.
    const std::string file = dir.File("file.MFT");
    ASSERT_EQ(std::system(("'" + kCli + "' dump-mft '" + loop.Device() + "' '" + file + "'").c_str()), 0);
    const std::string written = ReadText(file);
    std::string streamed(dump->Size(), '\0');
    ASSERT_EQ(dump->ReadFully(reinterpret_cast<uint8_t*>(streamed.data()), streamed.size(), 0), streamed.size());
    EXPECT_TRUE(streamed == written) << streamed.size() << " bytes streamed, " << written.size() << " written";
    auto scanner = TNTFS_FILES::CreateDump(std::move(dump), loop.Device(), error);
    ASSERT_NE(scanner, nullptr) << error;
    auto direct = TNTFS_FILES::Create(image, error);
    ASSERT_NE(direct, nullptr) << error;
    const std::string expected = Listing(*direct);
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(Listing(*scanner), expected);
}

TEST(MftReader, ABlockDeviceWithoutNtfsIsRefusedWithNothingStreamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
    TTempDir dir;
    WriteText(dir.File("zeros"), std::string(1 << 20, '\0'));
    const TLoopFixture loop(dir.File("zeros"));
    if (loop.Device().empty()) GTEST_SKIP() << "no loop device could be set up";
    TMftReaderStream reader;
    std::string error;
    ASSERT_TRUE(reader.Start({kCli, "dump-mft", loop.Device(), "-"}, error)) << error;
    EXPECT_EQ(RunToEnd(reader), TMftReaderStream::TStep::Failed);
    EXPECT_EQ(reader.Error(), "dorvale-cli: Could not get volume data for " + loop.Device() +
                                  ", Error: not an NTFS volume");
    EXPECT_EQ(reader.Received(), 0u);
}

TEST(MftReader, AFailedReaderIsReportedInItsOwnWords) {
    TTempDir dir;
    WriteText(dir.File("plain"), std::string(4096, 'x'));
    struct TCase {
        std::vector<std::string> Argv;
        std::string Error;
    };
    const std::vector<TCase> cases = {
        {{kCli, "dump-mft", dir.File("plain"), "-"}, "dorvale-cli: " + dir.File("plain") + " is not a block device"},
        {{kCli, "dump-mft", "/dev/null", "-"}, "dorvale-cli: /dev/null is not a block device"},
        {{"env", "PKEXEC_UID=1000", kCli, "dump-mft", "/dev/null", dir.File("out")},
         "dorvale-cli: started through pkexec, dump-mft writes only to the standard output"},
        {{"sh", "-c", "exit 126"}, "the MFT reader ended with status 126"},
        {{"sh", "-c", "printf 'part of a dump'; echo 'Not authorized' >&2; exit 127"}, "Not authorized"},
        {{"sh", "-c", "kill -TERM $$"}, "the MFT reader was ended by signal 15"},
        {{"true"}, "the MFT reader ended with status 0"},
    };
    for (const auto& c : cases) {
        TMftReaderStream reader;
        std::string error;
        ASSERT_TRUE(reader.Start(c.Argv, error)) << error;
        EXPECT_EQ(RunToEnd(reader), TMftReaderStream::TStep::Failed) << c.Argv.back();
        EXPECT_EQ(reader.Error(), c.Error);
        EXPECT_EQ(reader.TakeDump(error), nullptr);
    }
}

TEST(MftReader, AProgramThatCannotStartIsAnError) {
    TMftReaderStream reader;
    std::string error;
    EXPECT_FALSE(reader.Start({"/nonexistent/dorvale-reader"}, error));
    EXPECT_EQ(error, "Could not start /nonexistent/dorvale-reader: No such file or directory");
}

TEST(MftReader, CancelEndsAReaderThatIsStillWriting) {
    TMftReaderStream reader;
    std::string error;
    ASSERT_TRUE(reader.Start({"yes", "dump"}, error)) << error;
    while (reader.Received() < (1u << 20)) ASSERT_EQ(reader.Pump(1000), TMftReaderStream::TStep::Reading);
    reader.Cancel();
    EXPECT_TRUE(reader.Cancelled());
    EXPECT_EQ(reader.Pump(0), TMftReaderStream::TStep::Failed);
    EXPECT_EQ(reader.TakeDump(error), nullptr);
}

}  // namespace
}  // namespace dorvale
