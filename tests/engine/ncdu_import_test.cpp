// Reading ncdu JSON exports into the table: names, sizes, hard links, and input that is
// broken or hostile, which must end in an error with its position and never in a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_kind.h"
#include "filetime.h"
#include "ncdu_import.h"
#include "names.h"
#include "scan_support.h"

namespace dorvale::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Export(const std::string& tree, const std::string& program = "ncdu") {
    return "[1,2,{\"progname\":\"" + program + "\",\"progver\":\"1.18\",\"timestamp\":1700000000},\n" + tree + "]\n";
}

// Read, totalled and put in tree order as a scan is.
std::unique_ptr<TNTFS_FILES> Import(const std::string& text, TFaults faults = {}) {
    auto s = TNTFS_FILES::CreateNcdu(MemorySource(Bytes(text), faults), "test.json");
    s->ProcessMFTRecords();
    // Totals are worked out before sorting, as the order depends on the sizes. After an error both
    // steps are skipped and callers look only at the message.
    if (!s->WasError) {
        s->CalculateDirSizes(false);
        s->SortTreeSizeOrder();
    }
    return s;
}

// A root folder holding `n` files of one byte each.
std::string ManyFiles(int n) {
    std::string tree = "[{\"name\":\"/r\"}";
    // An entry is about 30 bytes, so 20000 of them give roughly 600 KB, enough to fail or cancel
    // in the middle.
    for (int i = 0; i < n; ++i) tree += ",{\"name\":\"file" + std::to_string(i) + "\",\"asize\":1}";
    return Export(tree + "]");
}

std::string Nested(size_t levels) {
    std::string tree;
    // Each level after the first follows its parent's description, hence the comma: two levels
    // give [{"name":"d"},[{"name":"d"}]].
    for (size_t i = 0; i < levels; ++i) tree += std::string(i ? "," : "") + "[{\"name\":\"d\"}";
    return tree + std::string(levels, ']');
}

TEST(NcduImport, FilesAndFoldersKeepTheirSizesTimesAndAttributes) {
    // sparse has no dsize, .hidden has no mode, and skipped carries an unknown key with nested
    // values. Absent keys must fall back to defaults, and unknown ones must be passed over without
    // disturbing the entries that follow.
    const auto s = Import(Export(
        "[{\"name\":\"/srv/data\",\"asize\":4096,\"dsize\":4096,\"dev\":64768,\"mtime\":1600000000},\n"
        "{\"name\":\"small\",\"asize\":100,\"dsize\":512,\"mtime\":1700000000,\"mode\":33060},\n"
        "{\"name\":\"sparse\",\"asize\":10485760},\n"
        "{\"name\":\"link\",\"asize\":7,\"mode\":41471,\"notreg\":true},\n"
        "{\"name\":\"skipped\",\"excluded\":\"pattern\",\"extra\":{\"a\":[1,{\"b\":null}],\"c\":-1.5e3}},\n"
        "[{\"name\":\".hidden\",\"asize\":4096,\"dsize\":4096,\"uid\":0,\"gid\":0},\n"
        "{\"name\":\"f\",\"asize\":5000,\"dsize\":8192}]]"));
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    ExpectConsistentTable(*s);
    EXPECT_EQ(s->PathSeparator(), u'/');
    // An excluded entry was listed but not entered: a folder of no size, marked so.
    EXPECT_EQ(Paths(*s), (std::vector<std::string>{"/srv/data", "/srv/data/.hidden", "/srv/data/.hidden/f",
                                                    "/srv/data/skipped", "/srv/data/sparse", "/srv/data/small",
                                                    "/srv/data/link"}));
    const TMFT_RECORD* skipped = Find(*s, "/srv/data/skipped");
    ASSERT_NE(skipped, nullptr);
    EXPECT_TRUE(skipped->IsFolder() && skipped->IsExcluded());
    const TMFT_RECORD* root = s->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->SubFoldersTotSize, 100u + 10485760 + 7 + 5000);  // a folder's own size is left out
    // small gives 512 and f 8192. sparse and link have no dsize and add nothing; their asize is
    // not used in its place.
    EXPECT_EQ(root->SubFoldersTotSizeAlloc, 512u + 8192);          // allocation as the export says
    EXPECT_EQ(root->SubFoldersNumFiles, 4);
    EXPECT_EQ(root->SubFoldersNumDirs, 2);
    const TMFT_RECORD* small = Find(*s, "/srv/data/small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->ModifiedDate, UnixTimeToDateTime(1700000000, 0));
    EXPECT_EQ(small->DOSAttrib, kAttrReadOnly);
    EXPECT_EQ(Find(*s, "/srv/data/link")->DOSAttrib, kAttrReparsePoint);
    // The leading dot alone makes it hidden, as the entry has no mode.
    EXPECT_EQ(Find(*s, "/srv/data/.hidden")->DOSAttrib, kAttrDirectory | kAttrHidden);
    EXPECT_EQ(Find(*s, "/srv/data/skipped")->FileSize, 0u);
    EXPECT_TRUE(s->Warnings.empty());
}

TEST(NcduImport, NamesKeepTheirExactBytes) {
    // A byte that is not valid UTF-8 is kept as the lone surrogate 0xDC00 plus the byte, so 0xFF
    // becomes U+DCFF, whether it stands raw or escaped. Valid UTF-8 and surrogate pairs decode as
    // usual. In these literals the hex escapes end before "name" because n is no hex digit.
    const struct {
        const char* Json;  // the name as it stands in the file
        std::u16string Name;
    } cases[] = {
        {"bad\xffname", u"bad\xDCFFname"},  // ncdu writes the byte as it is
        {"bad\\udcffname", u"bad\xDCFFname"},  // an escaped byte of the same form
        {"\xc3\xa9t\\u00e9", u"\u00e9t\u00e9"},
        {"\\ud83d\\ude00 \xf0\x9f\x98\x80", u"\U0001F600 \U0001F600"},
        {"q\\\"u\\\\o\\/\\t\\n\\b\\f\\r", u"q\"u\\o/\t\n\b\f\r"},
        {"bad\\ufffdname", u"bad\uFFFDname"},  // gdu has already replaced the byte
    };
    for (const auto& c : cases) {
        const auto s = Import(Export(std::string("[{\"name\":\"/r\"},{\"name\":\"") + c.Json + "\"}]"));
        ASSERT_FALSE(s->WasError) << c.Json << ": " << s->ErrorMEssage;
        // Slot 0 is the root, so the one file is in slot 1.
        const TMFT_RECORD* file = s->FileList().at(1);
        EXPECT_EQ(std::u16string(file->Filename, file->FilenameLen), c.Name) << c.Json;
    }
    // The way back: U+DCFF in the path turns into the single byte 0xFF again, so the path matches
    // the name the export gave.
    const auto s = Import(Export("[{\"name\":\"/r\"},{\"name\":\"bad\xffname\"}]"));
    EXPECT_EQ(Utf16ToBytes(s->GetFullPath(s->FileList().at(1))), "/r/bad\xffname");
}

TEST(NcduImport, FileWithSeveralNamesCountsItsAllocationOnce) {
    // Names belong to one file when inode and device both match, and the device comes from the
    // nearest enclosing folder that gives one. In the second case b is on device 2 through mnt,
    // while c, read after mnt has closed, is back on device 1 and matches a.
    const struct {
        const char* What;
        std::string Export;
        // Each distinct file adds 4096. For gdu the first name has no inode to match by, so
        // entries that carry one are taken as later names and add nothing: first counts, b and c
        // do not, giving 4096 where the ncdu rule would give 8192.
        uint64_t Allocated;  // the root's allocated total
    } cases[] = {
        {"ncdu: every name carries the inode",
         Export("[{\"name\":\"/r\",\"dev\":1},"
                "{\"name\":\"a\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":3},"
                "[{\"name\":\"sub\"},{\"name\":\"b\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":3}],"
                "{\"name\":\"c\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":3}]"),
         4096},
        {"the same inode on another device is another file",
         Export("[{\"name\":\"/r\",\"dev\":1},"
                "{\"name\":\"a\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":2},"
                "[{\"name\":\"mnt\",\"dev\":2},[{\"name\":\"deeper\"},"
                "{\"name\":\"b\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":2}]],"
                "{\"name\":\"c\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":2}]"),
         8192},
        {"a link count alone marks a file with several names",
         Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"nlink\":2},"
                "{\"name\":\"b\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"nlink\":2},"
                "{\"name\":\"c\",\"asize\":5,\"dsize\":4096}]"),
         8192},
        {"an inode without a link mark is not compared",
         Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"asize\":5,\"dsize\":4096,\"ino\":7},"
                "{\"name\":\"b\",\"asize\":5,\"dsize\":4096,\"ino\":7},"
                "{\"name\":\"c\",\"asize\":5,\"dsize\":4096,\"ino\":7}]"),
         12288},
        {"gdu: only the names after the first carry the inode",
         Export("[{\"name\":\"/r\"},{\"name\":\"first\",\"asize\":5,\"dsize\":4096},"
                "{\"name\":\"b\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"hlnkc\":true},"
                "{\"name\":\"c\",\"asize\":5,\"dsize\":4096,\"ino\":7,\"hlnkc\":true}]",
                "gdu"),
         4096},
    };
    for (const auto& c : cases) {
        const auto s = Import(c.Export);
        ASSERT_FALSE(s->WasError) << c.What << ": " << s->ErrorMEssage;
        EXPECT_EQ(s->Root()->SubFoldersTotSizeAlloc, c.Allocated) << c.What;
        EXPECT_EQ(s->Root()->SubFoldersTotSize, 15u) << c.What;  // every name's size, as for hard links of a walk
    }
    const auto s = Import(cases[0].Export);
    // The inode and link count stay available for each name after the import, not just their
    // effect on the totals.
    const TWalkedLink* link = s->WalkedLink(*Find(*s, "/r/sub/b"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Inode, 7u);
    EXPECT_EQ(link->LinkCount, 3u);
}

TEST(NcduImport, EntriesTheExporterCouldNotReadAreWarnings) {
    // For a folder the mark sits in its description, the first object of its array. Folders and
    // files are counted apart, and neither kind stops the import.
    const auto s = Import(Export("[{\"name\":\"/r\"},[{\"name\":\"locked\",\"read_error\":true}],"
                                 "[{\"name\":\"also\",\"read_error\":true}],{\"name\":\"f\",\"read_error\":true}]"));
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    EXPECT_EQ(s->Warnings, (std::vector<std::string>{"2 folders could not be read when the export was made",
                                                     "1 file could not be read when the export was made"}));
}

TEST(NcduImport, FoldersNestUpToTheLimit) {
    const auto deep = Import(Export(Nested(TNcduImport::kMaxDepth)));
    ASSERT_FALSE(deep->WasError) << deep->ErrorMEssage;
    // The root is itself one of the kMaxDepth levels, so one fewer lie below it. A single level
    // more makes the import fail instead of cutting the tree off.
    EXPECT_EQ(deep->Root()->SubFoldersNumDirs, static_cast<int32_t>(TNcduImport::kMaxDepth - 1));
    const auto deeper = Import(Export(Nested(TNcduImport::kMaxDepth + 1)));
    EXPECT_TRUE(deeper->WasError);
    EXPECT_NE(deeper->ErrorMEssage.find("folders nested deeper than 4096 levels"), std::string::npos)
        << deeper->ErrorMEssage;
}

TEST(NcduImport, TotalsTooLargeForTheirFieldsStopThereWithAWarning) {
    // 2^63 - 1 is the largest size an entry may have. Two of them make 2^64 - 2, which still fits
    // an unsigned total; a third would wrap, so the total stops at UINT64_MAX.
    const std::string huge = std::to_string(INT64_MAX);
    const std::string file = "{\"name\":\"f\",\"asize\":" + huge + ",\"dsize\":" + huge + "}";
    const auto s = Import(Export("[{\"name\":\"/r\"},[{\"name\":\"sub\"}," + file + "," + file + "]," + file + "]"));
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    const TMFT_RECORD* root = s->Root();
    EXPECT_EQ(root->SubFoldersTotSize, UINT64_MAX);
    EXPECT_EQ(root->SubFoldersTotSizeAlloc, UINT64_MAX);
    EXPECT_EQ(root->ThisFolderTotSize, static_cast<uint64_t>(INT64_MAX));
    EXPECT_EQ(root->SubFoldersNumFiles, 3);
    const TMFT_RECORD* sub = s->FileList()[1];
    ASSERT_TRUE(sub && sub->IsFolder());
    EXPECT_EQ(sub->SubFoldersTotSize, UINT64_MAX - 1) << "two still fit";
    EXPECT_EQ(sub->ThisFolderTotSize, UINT64_MAX - 1);
    // Both the size and the allocated total pass their limit, yet there is one warning.
    ASSERT_EQ(s->Warnings.size(), 1u);
    EXPECT_NE(s->Warnings[0].find("18446744073709551615 bytes"), std::string::npos) << s->Warnings[0];
    s->CalculateDirSizes(true);
    EXPECT_EQ(s->Warnings.size(), 1u) << "counted again, warned once";
    EXPECT_EQ(root->SubFoldersTotSize, UINT64_MAX);

    // Just below the limit nothing is clamped, so no warning may appear.
    const auto fits = Import(Export("[{\"name\":\"/r\"}," + file + "," + file + "]"));
    EXPECT_EQ(fits->Root()->SubFoldersTotSize, UINT64_MAX - 1);
    EXPECT_TRUE(fits->Warnings.empty());
}

TEST(NcduImport, BrokenInputIsAnErrorWithItsPosition) {
    // A million opening brackets. As an unknown value they must be stopped by the depth limit, and
    // as folders at the second bracket, where a description is due, so the length of the input
    // cannot drive the nesting.
    const std::string flood(1 << 20, '[');
    // Error is a part of the expected message, in most cases without the position. Lines and
    // columns count from 1: the entry cut off at its end leaves 35 bytes, so the missing character
    // is at column 36, and a negative asize is reported at its minus sign. Several numbers are
    // just one past their limit, such as 2^63 for dsize and 2^32 for nlink.
    const struct {
        const char* What;
        std::string Text;
        const char* Error;
    } cases[] = {
        {"empty", "", "line 1, column 1: expected '[', found the end of the file"},
        {"wrong major version", "[2,0,{},[{\"name\":\"/r\"}]]", "major version 2 is not supported"},
        {"huge major version", "[99999999999999999999999,0,{},[{\"name\":\"/r\"}]]", "the major version is larger"},
        {"metadata missing", "[1,2,[],[{\"name\":\"/r\"}]]", "expected the metadata object"},
        {"root is no folder", Export("{\"name\":\"/r\"}"), "expected the root folder"},
        {"truncated in a name", "[1,2,{},[{\"name\":\"/r\"},{\"name\":\"ab", "the string does not end"},
        {"truncated after an entry", "[1,2,{},[{\"name\":\"/r\"},{\"name\":\"a\"}", "line 1, column 36: expected ',' or ']'"},
        {"position on a later line", Export("[{\"name\":\"/r\"},\n  {\"name\":\"a\",\"asize\":-3}]"),
         "line 3, column 23: asize is negative"},
        {"size too large for 63 bits", Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"dsize\":9223372036854775808}]"),
         "dsize is larger than 9223372036854775807"},
        {"size beyond 64 bits", Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"asize\":184467440737095516160}]"),
         "asize is larger"},
        {"fractional size", Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"asize\":1.5}]"), "asize is not a whole number"},
        {"size with exponent", Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"asize\":1e3}]"), "asize is not a whole number"},
        {"size as text", Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"asize\":\"12\"}]"), "asize is not a number"},
        {"link count beyond 32 bits", Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"nlink\":4294967296}]"),
         "nlink is larger than 4294967295"},
        {"time beyond 64 bits", Export("[{\"name\":\"/r\",\"mtime\":9223372036854775808}]"), "mtime does not fit 64 bits"},
        {"flag as number", Export("[{\"name\":\"/r\"},{\"name\":\"a\",\"hlnkc\":1}]"), "hlnkc is not true or false"},
        {"no name", Export("[{\"name\":\"/r\"},{\"asize\":1}]"), "an entry has no name"},
        {"empty name", Export("[{\"name\":\"/r\"},{\"name\":\"\"}]"), "an entry's name is empty"},
        {"name not a string", Export("[{\"name\":7}]"), "expected a string"},
        {"unknown escape", Export("[{\"name\":\"a\\x\"}]"), "unknown escape \\x"},
        {"short \\u escape", Export("[{\"name\":\"a\\u12\"}]"), "four hexadecimal digits"},
        {"raw control character", Export("[{\"name\":\"a\tb\"}]"), "control character byte 0x09"},
        {"huge name", Export("[{\"name\":\"" + std::string(70000, 'n') + "\"}]"), "longer than 65536 bytes"},
        {"folder without description", Export("[{\"name\":\"/r\"},[]]"), "a folder must start with its description"},
        {"missing comma", Export("[{\"name\":\"/r\"}{\"name\":\"a\"}]"), "expected ',' or ']' in a folder"},
        {"number in a folder", Export("[{\"name\":\"/r\"},5]"), "expected a file or a folder"},
        {"unbalanced unknown value", Export("[{\"name\":\"/r\",\"x\":[1}]"), "unexpected '}'"},
        {"bad literal", Export("[{\"name\":\"/r\",\"x\":nul}]"), "unexpected 'n'"},
        {"deep unknown value", Export("[{\"name\":\"/r\",\"x\":" + flood + "}]"), "values nested deeper than 4096"},
        {"flood of folders", Export(flood), "a folder must start with its description"},
        {"data after the end", Export("[{\"name\":\"/r\"}]") + "x", "after the end of the export"},
    };
    for (const auto& c : cases) {
        const auto s = Import(c.Text);
        EXPECT_TRUE(s->WasError) << c.What;
        EXPECT_EQ(s->ErrorMEssage.rfind("Cannot read the ncdu export: ", 0), 0u) << c.What << ": " << s->ErrorMEssage;
        EXPECT_NE(s->ErrorMEssage.find(c.Error), std::string::npos) << c.What << ": " << s->ErrorMEssage;
    }
}

TEST(NcduImport, EveryTruncationIsAnError) {
    const std::string whole = Export(
        "[{\"name\":\"/r\",\"dev\":3},{\"name\":\"a\\u00e9\",\"asize\":12,\"dsize\":4096,\"ino\":9,\"hlnkc\":true,"
        "\"nlink\":2},[{\"name\":\"d\",\"mtime\":-5},{\"name\":\"b\",\"extra\":[true,false,null,{}]}]]");
    // The last byte is a newline: without it the export is still whole.
    for (size_t n = 0; n + 1 < whole.size(); ++n) {
        const auto s = Import(whole.substr(0, n));
        EXPECT_TRUE(s->WasError) << "cut after " << n << " bytes";
    }
    EXPECT_FALSE(Import(whole)->WasError);
}

TEST(NcduImport, ReadFailureNamesTheSystemsMessage) {
    const std::string text = ManyFiles(20000);
    // With 7 bytes per read, names and numbers straddle the reads; SIZE_MAX leaves the reads
    // uncapped.
    for (size_t perRead : {size_t{7}, SIZE_MAX}) {
        TFaults faults;
        faults.MaxPerRead = perRead;
        // A single bad byte about a third of the way in has to fail the import, not end it early
        // as if the file stopped there.
        faults.FailFrom = 200000;
        faults.FailTo = 200001;
        const auto s = Import(text, faults);
        EXPECT_TRUE(s->WasError);
        EXPECT_NE(s->ErrorMEssage.find("cannot be read: Input/output error"), std::string::npos) << s->ErrorMEssage;
        // Short reads alone are no fault and must not be taken for the end of the file.
        TFaults shortReads;
        shortReads.MaxPerRead = perRead;
        EXPECT_FALSE(Import(text, shortReads)->WasError);
    }
}

TEST(NcduImport, CancelKeepsWhatWasRead) {
    const std::string text = ManyFiles(20000);
    // Created here rather than through Import because the progress callback has to be set before
    // the read starts.
    auto s = TNTFS_FILES::CreateNcdu(MemorySource(Bytes(text)), "test.json");
    int reports = 0;
    s->OnProgress = [&](int32_t percent, int64_t files, int64_t) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        EXPECT_GT(files, 0);
        // Cancelling from inside the callback must end the read before a third report.
        if (++reports == 2) s->CancelProcess();
    };
    s->ProcessMFTRecords();
    EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
    EXPECT_TRUE(s->Cancelled());
    EXPECT_EQ(reports, 2);
    // The root and 8192 files, which at one byte each give the 8192 total below. Cancelling is not
    // an error, so the entries read so far stay in the table and can still be totalled.
    EXPECT_EQ(LiveEntries(s->FileList()), 8193u);
    s->CalculateDirSizes(false);
    EXPECT_EQ(s->Root()->SubFoldersTotSize, 8192u);
}

TEST(NcduImport, ExportsAreToldFromOtherFiles) {
    // An export is told by an opening bracket followed by a number, with white space allowed
    // around both. A lone bracket, an array of text, an object and an empty file are Neither.
    const struct {
        std::string Start;
        TFileKind Kind;
    } cases[] = {
        {"[1,2,{}", TFileKind::NcduExport},
        {" \r\n\t[ \n1 ,", TFileKind::NcduExport},
        {"[2,0,{}", TFileKind::NcduExport},  // the import names the version it does not read
        {"[", TFileKind::Neither},
        {"[\"a\"]", TFileKind::Neither},
        {"{\"name\":1}", TFileKind::Neither},
        {"", TFileKind::Neither},
    };
    for (const auto& c : cases) {
        TMemorySource file(Bytes(c.Start));
        std::string failure;
        EXPECT_EQ(ClassifyFile(file, failure), c.Kind) << c.Start;
    }
}

}  // namespace
}  // namespace dorvale::test
