// The volume's own metadata and what a target is: read errors of the boot sector, the first
// MFT record, $UpCase and $Bitmap named or warned about; files and other kinds of target
// classified as volume, dump or neither.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "file_kind.h"
#include "le_bytes.h"
#include "scan_support.h"
#include "upcase.h"
#include "volume_builder.h"

namespace dorvale::test {
namespace {

// The system's text for EIO, the errno that TMemorySource sets for its failing range. The expected
// messages are built around it.
const std::string kEio = "Input/output error";

// The system records plus one file, a.txt, as record 30 under the root. The last test looks it up
// by path.
TMftImage SomeRecords() {
    TMftImage mft(1024);
    PutSystemRecords(mft);
    mft.Put(30, TRecordBuilder().StandardInfo(Ticks(2022, 7, 1)).FileName(Ref(5), u"a.txt").Build());
    return mft;
}

std::unique_ptr<TNTFS_FILES> Open(std::vector<uint8_t> image, TFaults faults, std::string& error) {
    return TNTFS_FILES::CreateVolume(MemorySource(std::move(image), faults), "image", u"C:", u'\\', error);
}

// The range is half open and one sector long by default. A read that begins in front of it comes
// back short, so the error appears on the read that starts inside it.
TFaults FailingAt(uint64_t from, uint64_t length = 512) {
    TFaults f;
    f.FailFrom = from;
    f.FailTo = from + length;
    return f;
}

// Every unit its own upper case: a table no default has.
std::vector<uint16_t> NoFolding() {
    std::vector<uint16_t> t(kUpcaseEntries);
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint16_t>(i);
    return t;
}

// The upper-case table is global and opening a volume changes it, so it is reset on both sides of
// a test to keep one test's table from reaching the next.
class Metadata : public ::testing::Test {
protected:
    void SetUp() override { ResetUpcaseTable(); }
    void TearDown() override { ResetUpcaseTable(); }
};

// The 100-byte device fails differently from the other two: its read succeeds but is short, so the
// message says that it is no NTFS volume instead of giving a system error.
TEST_F(Metadata, ReadErrorsOfTheBootSectorAndTheFirstRecordAreNamed) {
    TVolumeLayout layout;
    const std::vector<uint8_t> image = BuildVolumeImage(layout, SomeRecords());
    const struct {
        const char* What;
        std::vector<uint8_t> Image;
        TFaults Faults;
        std::string Error;
    } cases[] = {
        {"unreadable boot sector", image, FailingAt(0), "Could not get volume data for image, Error: " + kEio},
        {"device shorter than a sector", std::vector<uint8_t>(image.begin(), image.begin() + 100), {},
         "Could not get volume data for image, Error: not an NTFS volume"},
        {"unreadable first MFT record", image, FailingAt(MftByteOnVolume(layout, 0)),
         "Could not read the first MFT record of image, Error: " + kEio},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Open(c.Image, c.Faults, error)) << c.What;
        EXPECT_EQ(error, c.Error) << c.What;
    }
}

TEST_F(Metadata, AnUnreadableUpcaseTableLeavesTheDefaultInForceWithAWarning) {
    TVolumeLayout layout;
    layout.Upcase = NoFolding();
    const std::vector<uint8_t> image = BuildVolumeImage(layout, SomeRecords());
    const std::string fallback = ", so names are compared with the default table";
    // The first case fails 8192 bytes into the table, at entry 4096, while 'a' sits at byte 194. A
    // table filled in directly while reading would already hold the volume's 'a' by then, which
    // the checks below would notice.
    const struct {
        const char* What;
        std::vector<uint8_t> Image;
        TFaults Faults;
        std::string Warning;
    } cases[] = {
        {"its data", image, FailingAt(UpcaseOnVolume(layout) + 8192),
         "The volume's upper-case table could not be read (" + kEio + ")" + fallback},
        {"its record", image, FailingAt(MftByteOnVolume(layout, 10 * 1024)),
         "The volume's upper-case table could not be read (" + kEio + ")" + fallback},
        {"the volume ends inside it", std::vector<uint8_t>(image.begin(), image.end() - 4096), {},
         "The volume's upper-case table is incomplete" + fallback},
    };
    for (const auto& c : cases) {
        std::string error;
        // Opening the intact image first puts the volume's own table in force, so the check after
        // the second open can tell a restored default from a leftover table.
        ASSERT_TRUE(Open(image, {}, error)) << error;
        ASSERT_EQ(UpcaseTable['a'], 'a') << "an intact table is the volume's own";
        auto s = Open(c.Image, c.Faults, error);
        ASSERT_TRUE(s) << c.What << ": " << error;
        EXPECT_EQ(s->Warnings, std::vector<std::string>{c.Warning}) << c.What;
        EXPECT_EQ(UpcaseTable['a'], 'A') << c.What << ": not the previous volume's table";
        // The names are equal only when case is folded, so this shows that comparisons really use
        // the default table.
        EXPECT_EQ(CompareNames(u"a.txt", u"A.TXT"), 0) << c.What;
    }
}

// A record that straddles two runs is fetched through the record query; when that read fails
// the default table is still there to use.
TEST_F(Metadata, AnUpcaseRecordTheQueryCannotReadLeavesTheDefaultInForce) {
    TVolumeLayout layout;
    layout.C = 512;
    // A record takes two 512-byte clusters, so record 10 needs MFT clusters 20 and 21. The first
    // run covers 0 to 20 and the second starts at 21, which splits the record.
    layout.MftExtents = {{20, 21}, {400, 67}};  // record 10 = clusters 20 and 21, one in each run
    layout.Upcase = NoFolding();
    const std::vector<uint8_t> image = BuildVolumeImage(layout, SomeRecords());
    std::string error;
    // Byte 10240 of the MFT is its cluster 20, which lies on volume cluster 40. The failing 512
    // bytes are therefore exactly the record's first half.
    auto s = Open(image, FailingAt(MftByteOnVolume(layout, 10 * 1024)), error);
    ASSERT_TRUE(s) << error;
    // Unlike the warnings of the test above, this one carries no system error text.
    EXPECT_EQ(s->Warnings, std::vector<std::string>{"The volume's upper-case table record could not be read, "
                                                    "so names are compared with the default table"});
    EXPECT_EQ(UpcaseTable['a'], 'A');
}

// Loads a table from a file, lets a volume replace it, and then opens an unreadable one. The
// loaded table has to come back, not the built-in one.
TEST_F(Metadata, TheDefaultTableIsTheOneLoadedAtStart) {
    char folder[] = "/tmp/dorvale-upcase-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string file = std::string(folder) + "/upcase.dat";
    {
        std::vector<uint8_t> bytes(kUpcaseBytes);
        for (size_t i = 0; i < kUpcaseEntries; ++i) WriteU16(&bytes[2 * i], static_cast<uint16_t>(i));
        // The one pair that folds marks this table: the volume's table leaves 0xE4 alone, and the
        // built-in one would also fold 'a'.
        WriteU16(&bytes[2 * 0xE4], 0xC4);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // The file is deleted right after this call, so later fallbacks have to work from memory.
    LoadUpcaseTable(folder);
    ::unlink(file.c_str());
    ::rmdir(folder);
    TVolumeLayout layout;
    layout.Upcase = NoFolding();
    const std::vector<uint8_t> image = BuildVolumeImage(layout, SomeRecords());
    std::string error;
    // Puts the volume's own table in force, so that the next open has something to undo.
    ASSERT_TRUE(Open(image, {}, error)) << error;
    ASSERT_TRUE(Open(image, FailingAt(UpcaseOnVolume(layout)), error)) << error;
    EXPECT_EQ(UpcaseTable[0xE4], 0xC4);
    // Together the two checks single out the loaded table: 0xE4 folds, so it is not the volume's,
    // and 'a' does not, so it is not the built-in one.
    EXPECT_EQ(UpcaseTable['a'], 'a');
}

// The free count goes into the dump's geometry; clusters whose bits cannot be read are not
// counted as free.
TEST_F(Metadata, FreeClustersComeOnlyFromABitmapReadWhole) {
    TVolumeLayout withBitmap;
    withBitmap.FreeClusters = 20;
    const std::vector<uint8_t> image = BuildVolumeImage(withBitmap, SomeRecords());
    // Record 6 is $Bitmap on NTFS. With its flags cleared it no longer counts as in use, which
    // gives the case without a usable bitmap record.
    TMftImage unusedBitmapRecord = SomeRecords();
    unusedBitmapRecord.Put(6, TRecordBuilder().Flags(0).Build());
    const struct {
        const char* What;
        std::vector<uint8_t> Image;
        TFaults Faults;
        int64_t Free;
        std::vector<std::string> Warnings;
    } cases[] = {
        {"readable", image, {}, 20, {}},
        {"unreadable bitmap", image, FailingAt(BitmapOnVolume(withBitmap)), 0,
         {"The free space is unknown: $Bitmap could not be read (" + kEio + ")"}},
        {"bitmap beyond the volume's end", BuildVolumeImage({}, SomeRecords()), {}, 0,
         {"The free space is unknown: $Bitmap is incomplete"}},
        {"no bitmap record", BuildVolumeImage({}, unusedBitmapRecord), {}, 0,
         {"The free space is unknown: the $Bitmap record could not be read"}},
    };
    // A bitmap that cannot be used does not stop the volume from opening: the count becomes 0 and
    // one warning gives the reason.
    for (const auto& c : cases) {
        std::string error;
        auto s = Open(c.Image, c.Faults, error);
        ASSERT_TRUE(s) << c.What << ": " << error;
        std::ostringstream out;
        // Saving the MFT writes the geometry behind the records, so the count can be checked in
        // the dump as well as in VolData.
        ASSERT_TRUE(s->SaveFileToStream(*s->GetMFTRecord(), out, error)) << c.What << ": " << error;
        EXPECT_EQ(s->VolData().FreeClusters, c.Free) << c.What;
        EXPECT_EQ(s->Warnings, c.Warnings) << c.What;
        const std::string dump = out.str();
        // The trailer is 103 bytes long, and without this check the offset computed below could
        // fall in front of the buffer.
        ASSERT_GE(dump.size(), 103u);
        // The geometry fills the last 96 bytes and holds the free cluster count at offset 24, that
        // is 72 bytes before the end.
        EXPECT_EQ(ReadU64(reinterpret_cast<const uint8_t*>(dump.data()) + dump.size() - 96 + 24),
                  static_cast<uint64_t>(c.Free))
            << c.What << ": the dump's geometry";
    }
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Only the signature is set and the rest is zero, so the size decides: 1024 bytes make one whole
// record, 1500 do not.
std::vector<uint8_t> WithFileAt0(size_t size) {
    std::vector<uint8_t> bytes(size, 0);
    std::copy_n("FILE", 4, bytes.begin());
    return bytes;
}

TEST(FileKind, VolumesDumpsAndNeither) {
    const std::vector<uint8_t> volume = BuildVolumeImage({}, SomeRecords());
    TMftImage mft = SomeRecords();
    const std::vector<uint8_t> dump = MakeDump(mft, 4096);
    const std::vector<uint8_t> rawCopy = MakeDump(mft, std::nullopt);
    std::vector<uint8_t> noise(64 * 1024);
    // Repeatable noise. Its 64 KiB are a whole number of records, so the size alone cannot be the
    // reason for refusing it.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    // In the last case the start of the file is readable and looks like a dump, yet the answer
    // must be Unreadable, because the trailer's content is unknown.
    const struct {
        const char* What;
        std::vector<uint8_t> Bytes;
        TFaults Faults;
        TFileKind Kind;
    } cases[] = {
        {"volume image", volume, {}, TFileKind::Volume},
        {"dump with its trailer", dump, {}, TFileKind::Dump},
        {"raw MFT copy", rawCopy, {}, TFileKind::Dump},
        {"one raw record", WithFileAt0(1024), {}, TFileKind::Dump},
        {"empty trailer-only dump", EncodeTrailer(DumpGeometry(1024, 4096, 0)), {}, TFileKind::Dump},
        {"text file", Text("root:x:0:0:root:/root:/bin/bash\n"), {}, TFileKind::Neither},
        {"empty file", {}, {}, TFileKind::Neither},
        {"whole records of noise", noise, {}, TFileKind::Neither},
        {"whole records of zeros", std::vector<uint8_t>(8192, 0), {}, TFileKind::Neither},
        {"FILE at the start, not whole records", WithFileAt0(1500), {}, TFileKind::Neither},
        {"unreadable start", volume, FailingAt(0), TFileKind::Unreadable},
        {"unreadable trailer", dump, FailingAt(dump.size() - 103, 103), TFileKind::Unreadable},
    };
    for (const auto& c : cases) {
        TMemorySource file(c.Bytes, c.Faults);
        std::string failure;
        EXPECT_EQ(ClassifyFile(file, failure), c.Kind) << c.What;
        // A failure text belongs to Unreadable alone. For Neither it must stay empty, since
        // nothing went wrong while reading.
        EXPECT_EQ(failure, c.Kind == TFileKind::Unreadable ? kEio : "") << c.What;
    }
}

TEST(FileKind, AnUnreadableDumpTrailerIsNamedNotIgnored) {
    TMftImage mft = SomeRecords();
    const std::vector<uint8_t> dump = MakeDump(mft, 4096);
    // From size - 103 the whole trailer fails. From size - 96 its first 7 bytes can still be read
    // and the error comes in the middle, which must not pass for a dump without a trailer.
    for (const uint64_t at : {dump.size() - 103, dump.size() - 96}) {
        std::string error;
        EXPECT_FALSE(TNTFS_FILES::CreateDump(MemorySource(dump, FailingAt(at, 103)), "test.MFT", error)) << at;
        EXPECT_EQ(error, "Could not open test.MFT, Error: " + kEio) << at;
    }
}

class Targets : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/dorvale-targets-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        FDir = pattern;
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so whatever a test creates has to be named through
        // Path to be deleted here.
        for (const std::string& p : FMade) ::unlink(p.c_str());
        ::rmdir(FDir.c_str());
    }
    // Registers the name before anything exists under it. A name never used does no harm, as the
    // result of unlink is ignored.
    std::string Path(const std::string& name) {
        FMade.push_back(FDir + "/" + name);
        return FMade.back();
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string p = Path(name);
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the path is returned.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // bind creates the socket's entry in the file system. It outlives the closed descriptor, so
    // the path stays a socket until TearDown removes it.
    std::string Socket(const std::string& name) {
        const std::string p = Path(name);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
        return p;
    }

    std::string FDir;
    std::vector<std::string> FMade;
};

// Nobody writes to the FIFO, so a plain blocking open for reading would hang here. The kind of
// target has to be settled without waiting for a writer.
TEST_F(Targets, OnlyFilesAndBlockDevicesAreOpened) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket = Socket("socket");
    for (const std::string& target : {fifo, socket, std::string("/dev/null"), std::string("/dev/zero")}) {
        std::string error;
        EXPECT_FALSE(TNTFS_FILES::Create(target, error)) << target;
        EXPECT_EQ(error, "Could not open " + target + ", Error: Not a file or block device");
    }
}

TEST_F(Targets, AFileThatIsNeitherVolumeNorDumpIsNamedSo) {
    const std::string text = Write("passwd", Text("root:x:0:0:root:/root:/bin/bash\n"));
    std::string error;
    EXPECT_FALSE(TNTFS_FILES::Create(text, error));
    EXPECT_EQ(error, text + " is neither an NTFS volume nor an MFT dump");
    TMftImage mft = SomeRecords();
    // Without a trailer the file can be recognised only by its records, and Create must still take
    // it for a dump.
    const std::string raw = Write("raw.MFT", MakeDump(mft, std::nullopt));
    auto s = TNTFS_FILES::Create(raw, error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->IsDump());
    s->ProcessMFTRecords(true);
    EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
    // Finding a.txt exactly once shows that the records were really decoded and linked to the
    // root, beyond the file being accepted.
    EXPECT_EQ(CountPath(*s, "C:\\a.txt"), 1u);
}

}  // namespace
}  // namespace dorvale::test
