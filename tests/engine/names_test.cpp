/*
 * Checks how names compare after case folding and how full paths are built from a scanned dump.
 * CompareNames folds through one table shared by the whole process; some tests write an upcase.dat
 * into a temporary folder, load it with LoadUpcaseTable and then compare. Because a loaded table
 * outlives its test, it is reset before and after each comparison test. The path test instead
 * scans a small MFT and looks up the resulting paths.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "scan_support.h"
#include "upcase.h"

namespace dorvale::test {
namespace {

int Sign(int32_t v) { return (v > 0) - (v < 0); }

class CompareNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetUpcaseTable(); }
    void TearDown() override {
        ResetUpcaseTable();
        if (!FDir.empty()) std::filesystem::remove_all(FDir);
    }
    // A folder holding an "upcase.dat" of `size` bytes that folds U+00E4 to U+00C4.
    std::string ProgramDirWithUpcase(size_t size) {
        // mkdtemp overwrites the X's in place, so the template must be a writable array.
        char name[] = "/tmp/dorvale-upcase-XXXXXX";
        FDir = mkdtemp(name);
        std::vector<uint8_t> bytes(size, 0);
        for (size_t i = 0; i + 1 < size; i += 2) {
            // Each entry is a little-endian code unit holding the folded value of its own index.
            // The cast wraps past 65535, so an oversized file repeats a valid table and differs
            // from a good one only in length.
            uint16_t v = static_cast<uint16_t>(i / 2);
            if (v >= 'a' && v <= 'z') v = static_cast<uint16_t>(v - 0x20);
            if (v == 0xE4) v = 0xC4;
            bytes[i] = static_cast<uint8_t>(v);
            bytes[i + 1] = static_cast<uint8_t>(v >> 8);
        }
        std::ofstream(FDir + "/upcase.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        return FDir;
    }
    std::string FDir;
};

TEST_F(CompareNamesTest, DefaultTableFoldsOnlyAsciiLetters) {
    struct {
        const char16_t* A;
        const char16_t* B;
        int Sign;
    } const cases[] = {
        {u"pagefile.sys", u"PAGEFILE.SYS", 0},
        {u"abc", u"abd", -1},
        {u"b", u"A", 1},
        {u"ab", u"abc", -1},
        {u"abc", u"ab", 1},
        {u"", u"", 0},
        {u"\u00e4", u"\u00c4", 1},    // only a-z fold
        {u"z", u"_", -1},             // compared after folding: 'Z' < '_'
        {nullptr, nullptr, 0},
        {nullptr, u"", -1},
        {u"", nullptr, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sign(CompareNames(c.A, c.B)), c.Sign)
            << Utf8(c.A ? c.A : u"(none)") << " vs " << Utf8(c.B ? c.B : u"(none)");
    // The result is the difference of the folded code units.
    EXPECT_EQ(CompareNames(u"a", u"c"), -2);
    // 0xFFFF - 1 = 65534 does not fit a signed 16-bit value, so the difference must not be
    // narrowed.
    EXPECT_EQ(CompareNames(u"\uffff", u"\u0001"), 0xFFFE);
}

TEST_F(CompareNamesTest, UpcaseDatOfTheRightSizeReplacesTheTable) {
    LoadUpcaseTable(ProgramDirWithUpcase(131072));
    EXPECT_EQ(CompareNames(u"\u00e4rger", u"\u00c4RGER"), 0);
    EXPECT_EQ(CompareNames(u"abc", u"ABC"), 0);
}

TEST_F(CompareNamesTest, UpcaseDatOfAnyOtherSizeIsIgnored) {
    // A full table is 65536 entries of two bytes, 131072 in all; one byte more or less is enough
    // to keep the default.
    for (size_t size : {size_t{0}, size_t{131070}, size_t{131071}, size_t{131073}, size_t{262144}}) {
        LoadUpcaseTable(ProgramDirWithUpcase(size));
        EXPECT_NE(CompareNames(u"\u00e4", u"\u00c4"), 0) << size;
        EXPECT_EQ(CompareNames(u"abc", u"ABC"), 0) << size;
        // FDir remembers one folder, so each is removed before the next call replaces it.
        std::filesystem::remove_all(FDir);
        FDir.clear();
    }
    LoadUpcaseTable("/nonexistent-dorvale-dir");
    EXPECT_NE(CompareNames(u"\u00e4", u"\u00c4"), 0);
}

TEST(GetFullPath, DumpRootIsCDriveWithBackslashes) {
    TMftImage mft;
    // Two files named x, in dir and in the root, must get different paths.
    mft.Put(30, TRecordBuilder().Folder().FileName(Ref(5, 5), u"dir").Build());
    mft.Put(31, TRecordBuilder().FileName(Ref(30), u"x").ResidentData(1).Build());
    mft.Put(32, TRecordBuilder().FileName(Ref(5, 5), u"x").ResidentData(1).Build());
    auto s = ScanRecords(mft);
    ASSERT_TRUE(s);
    const TMFT_RECORD* root = s->DirList()[static_cast<size_t>(s->SearchDirRec(5))];
    ASSERT_TRUE(root);
    EXPECT_EQ(Utf8(std::u16string(root->Filename, root->FilenameLen)), "C:");
    EXPECT_EQ(root->ParentMFTRec, nullptr);
    EXPECT_EQ(PathOf(*s, root), "C:\\");
    EXPECT_EQ(CountPath(*s, "C:\\x"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\dir"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\dir\\x"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\$MFT"), 1u);
    EXPECT_EQ(s->GetFullPath(nullptr), u"");
}

}  // namespace
}  // namespace dorvale::test
