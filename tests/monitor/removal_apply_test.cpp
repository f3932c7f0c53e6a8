// Removals applied to scanned tables: the path is found through parents and exact names from
// the scanned folder's own name on, the entry and its subtree are marked, nothing else is,
// and the recount gives what a whole recount gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "monitor_fixture.h"
#include "platform/names.h"
#include "removal_apply.h"
#include "scan_folders.h"
#include "table_builder.h"

namespace dorvale::test {
namespace {

namespace fs = std::filesystem;

// Scans a real folder and completes its sizes and order, as the tests need a finished table. A
// scan error fails the test but does not stop it, so the table is returned either way.
std::unique_ptr<TNTFS_FILES> ScanFolder(const std::string& root) {
    auto s = TNTFS_FILES::CreateSlow(root);
    s->ProcessMFTRecords(true);
    EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
    s->CalculateDirSizes(false);
    s->SortTreeSizeOrder();
    return s;
}

// Full paths, the scanned folder's own path included, of each record marked Deleted. Slots of the
// file list can be null and are skipped. A set is used because the order of the records does not
// matter here.
std::set<std::string> MarkedPaths(const TNTFS_FILES& s) {
    std::set<std::string> out;
    for (const TMFT_RECORD* r : s.FileList())
        if (r && r->Deleted) out.insert(Utf16ToBytes(s.GetFullPath(r)));
    return out;
}

// A has more than three files, so the tree shows them under a file-group row, and a subfolder
// named like itself holding a file named like one of them.
const std::vector<std::string> kTree = {"A/A/f", "A/f", "A/g", "A/h", "A/i", "foo", "Foo",
                                        "sub/deeper/x", "sub/y", "ab/f", "links/h1"};

TEST(RemovalApply, MarksExactlyTheReportedEntryAndItsSubtree) {
    TTempDir dir;
    // The scanned folder sits one level down and is called "a", so that cases can watch its parent
    // and give it siblings with similar names.
    const std::string root = dir.File("a");
    MakeTree(root, kTree);
    // A second name for links/h1. Removing sub or sub/h2 must mark this name only and leave
    // links/h1 unmarked, though both lead to the same file.
    fs::create_hard_link(root + "/links/h1", root + "/sub/h2");
    struct TCase {
        const char* What;
        std::string Folder;  // the watched folder
        std::string Name;
        std::set<std::string> Marked;  // relative to the scanned folder
    };
    // Name is relative to the watched folder, Marked to the scanned one. Watching the parent,
    // "a/sub/y" loses its head "a" and marks sub/y. "ab/f" must not match by its first letter, nor
    // "A/foo" by ignoring case, even though the scanned folder does hold an ab/f and a foo.
    const TCase cases[] = {
        {"a file deep below", root, "sub/deeper/x", {"sub/deeper/x"}},
        {"a folder with its subtree", root, "sub", {"sub", "sub/deeper", "sub/deeper/x", "sub/y", "sub/h2"}},
        {"the inner A's own f, not the outer A's", root, "A/A/f", {"A/A/f"}},
        {"the outer A's f", root, "A/f", {"A/f"}},
        {"foo, not its sibling Foo", root, "foo", {"foo"}},
        {"one name of a hard-linked file", root, "sub/h2", {"sub/h2"}},
        {"a watched folder with a trailing slash", root + "/", "sub/y", {"sub/y"}},
        {"a watched folder above the scanned one", dir.Path(), "a/sub/y", {"sub/y"}},
        {"a name never scanned", root, "sub/new", {}},
        {"a scanned folder's sibling sharing its name's start", dir.Path(), "ab/f", {}},
        {"a scanned folder differing in case", dir.Path(), "A/foo", {}},
    };
    fs::create_directories(dir.File("ab"));
    fs::create_directories(dir.File("A"));
    // Each case scans anew, because marks stay in the table and would show up in the next
    // comparison.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = ScanFolder(root);
        TRemovalApplier applier;
        applier.Attach(s.get(), root);
        // Zero or more means that something was marked, -1 that nothing was.
        EXPECT_EQ(!c.Marked.empty(), applier.ApplyRemoval(c.Folder, c.Name) >= 0);
        std::set<std::string> expected;
        for (const std::string& m : c.Marked) expected.insert(root + "/" + m);
        EXPECT_EQ(expected, MarkedPaths(*s));
        // Already marked: nothing new to refresh.
        EXPECT_EQ(-1, applier.ApplyRemoval(c.Folder, c.Name));
    }
}

TEST(RemovalApply, RecountGivesTheTotalsOfAWholeRecount) {
    TTempDir dir;
    MakeTree(dir.Path(), kTree);
    auto s = ScanFolder(dir.Path());
    const uint64_t before = s->Root()->SubFoldersTotSize;
    TRemovalApplier applier;
    applier.Attach(s.get(), dir.Path());
    // Two removals are marked before a single Recount, which must account for both: a whole folder
    // and one file out of a group of four.
    ASSERT_GE(applier.ApplyRemoval(dir.Path(), "sub"), 0);
    ASSERT_GE(applier.ApplyRemoval(dir.Path(), "A/g"), 0);
    applier.Recount();
    const uint64_t recounted = s->Root()->SubFoldersTotSize;
    // Only the table was marked, so the files are still on disk and their sizes can be read.
    // MakeTree writes "data " plus the path: 17 bytes for sub/deeper/x, 10 for sub/y and 8 for
    // A/g, so the total drops by 35.
    EXPECT_EQ(before - ReadText(dir.File("sub/deeper/x")).size() - ReadText(dir.File("sub/y")).size() -
                  ReadText(dir.File("A/g")).size(),
              recounted);
    // The full calculation over the same marked table must arrive at the total Recount gave.
    s->CalculateDirSizes(true);
    EXPECT_EQ(s->Root()->SubFoldersTotSize, recounted);
}

TEST(RemovalApply, TheScansFoldersAreListedParentsFirstForTheWatch) {
    TTempDir dir;
    MakeTree(dir.Path(), {"b/c/f", "a/", "b/d/"});
    // A link to a folder is not a folder to watch: neither "link" nor anything reached through it
    // may be listed.
    fs::create_directory_symlink(dir.File("b"), dir.File("link"));
    auto s = ScanFolder(dir.Path());
    const std::vector<std::string> folders = FolderPathsBelowRoot(*s);
    EXPECT_EQ((std::set<std::string>{"a", "b", "b/c", "b/d"}), std::set<std::string>(folders.begin(), folders.end()));
    // For "b/c" the parent "b" must have a smaller index. A parent that is not listed fails as
    // well, because find then returns end(), whose distance is the size of the list. Top-level
    // names have no slash and are skipped.
    for (size_t i = 0; i < folders.size(); ++i) {
        const size_t slash = folders[i].rfind('/');
        if (slash == std::string::npos) continue;
        const auto parent = std::find(folders.begin(), folders.end(), folders[i].substr(0, slash));
        EXPECT_LT(parent - folders.begin(), static_cast<std::ptrdiff_t>(i)) << folders[i];
    }
    TRemovalApplier applier;
    applier.Attach(s.get(), dir.Path());
    // KnownFolders returns a function that yields the list through a pointer, or an empty function
    // when there is no scanned folder, as checked at the end.
    const auto known = applier.KnownFolders();
    ASSERT_TRUE(known);
    EXPECT_EQ(folders, *known());
    applier.Attach(s.get(), "");
    EXPECT_FALSE(applier.KnownFolders());
}

TEST(RemovalApply, NothingAppliesWithoutAScannedFolder) {
    TTableBuilder dump;
    // The table does hold d/f, so a match by names alone would be possible; the -1 results must
    // come from the empty scanned folder.
    dump.File(dump.Folder(dump.Root(), u"d"), u"f", 10);
    TNTFS_FILES& s = dump.Finish();
    TRemovalApplier applier;
    // A dump leaves the scanned folder empty, whatever the monitor still watches.
    applier.Attach(&s, "");
    EXPECT_EQ(-1, applier.ApplyRemoval("C:", "d/f"));
    EXPECT_EQ(-1, applier.ApplyRemoval("/", "C:/d/f"));
    EXPECT_TRUE(MarkedPaths(s).empty());
}

TEST(RemovalApply, TheRootFolderSlashIsMatchedAsTheFirstHead) {
    // The root record is itself named "/", so joining folder and name must not look for an extra
    // empty part between the slash and x.
    TTableBuilder whole(u"/");
    TMFT_RECORD* x = whole.Folder(whole.Root(), u"x");
    const TMFT_RECORD* y = whole.File(x, u"y", 10);
    const TMFT_RECORD* z = whole.File(whole.Root(), u"z", 10);
    TNTFS_FILES& s = whole.Finish();
    TRemovalApplier applier;
    applier.Attach(&s, "/");
    EXPECT_GE(applier.ApplyRemoval("/", "x/y"), 0);
    // y lies below x and not directly in the root, so its bare name must not find it.
    EXPECT_EQ(-1, applier.ApplyRemoval("/", "y"));
    EXPECT_TRUE(y->Deleted);
    EXPECT_FALSE(x->Deleted);
    EXPECT_FALSE(z->Deleted);
    EXPECT_EQ(-1, applier.FindByPath("x/y"));
    // The leading slash stands for the root record, from which z is then looked up.
    EXPECT_GE(applier.FindByPath("/z"), 0);
}

}  // namespace
}  // namespace dorvale::test
