// A folder of a walked result walked again after the disk changed under it: the table then
// equals a whole walk made after the change, entry by entry, totals and identities included.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>

#include "folder_refresh.h"
#include "names.h"
#include "walk_tree.h"

namespace dorvale::test {
namespace {

std::unique_ptr<TNTFS_FILES> Ordered(const std::string& root) {
    auto s = Walk(root);
    s->CalculateDirSizes(false);
    s->SortTreeSizeOrder();
    return s;
}

// What a report lists of every entry not removed, in table order: path, kind, sizes, totals,
// time, whether its allocation counts, and its identity.
std::string Listing(const TNTFS_FILES& s) {
    std::ostringstream out;
    for (const TMFT_RECORD* r : s.FileList()) {
        if (!r || r->Deleted) continue;
        const TEntryIdentity id = s.Table().IdentityOf(*r);
        out << Utf16ToBytes(s.GetFullPath(r)) << ',' << r->IsFolder() << ',' << r->FileSize << ',' << r->AllocSize
            << ',' << r->ThisFolderNumFiles << ',' << r->ThisFolderNumDirs << ',' << r->SubFoldersNumFiles << ','
            << r->SubFoldersNumDirs << ',' << r->SubFoldersTotSize << ',' << r->SubFoldersTotSizeAlloc << ','
            << std::hexfloat << r->ModifiedDate << std::defaultfloat << ',' << r->DoNotCountFlag << ',' << id.Device
            << ':' << id.Id << '\n';
    }
    return out.str();
}

size_t PositionOf(const TNTFS_FILES& s, const TMFT_RECORD* r) {
    const auto& list = s.FileList();
    return static_cast<size_t>(std::find(list.begin(), list.end(), r) - list.begin());
}

TMFT_RECORD& FolderAt(TNTFS_FILES& s, const std::string& rel) {
    return *const_cast<TMFT_RECORD*>(Find(s, rel));
}

void Grow(const std::string& path, size_t size) { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0); }

// a/b is refreshed; a, c and the root lie around it.
void Plant(const TTempTree& t) {
    t.Dir("a");
    t.Dir("a/b");
    t.File("a/b/one", 5000);
    t.File("a/b/gone", 90000);
    t.Dir("a/b/sub");
    t.File("a/b/sub/x", 12000);
    t.File("a/b/sub/y", 7);
    t.File("a/three", 70000);
    t.Dir("c");
    t.File("c/four", 123);
    t.HardLink("c/four", "a/b/linked");
    t.File("five", 40000);
}

// Files deleted, added and grown, a folder added: what a cleanup from a shell leaves.
void ChangeBelowB(const TTempTree& t) {
    ASSERT_EQ(::unlink(t.At("a/b/gone").c_str()), 0);
    ASSERT_EQ(::unlink(t.At("a/b/sub/x").c_str()), 0);
    Grow(t.At("a/b/one"), 300000);
    t.File("a/b/new", 8000);
    t.Dir("a/b/added");
    t.Dir("a/b/added/inner");
    t.File("a/b/added/inner/z", 65536);
}

bool Refresh(TNTFS_FILES& s, const std::string& rel, TScanJob& job) {
    TFolderRefresh refresh(s, FolderAt(s, rel), {});
    return refresh.Walk(job) && refresh.Apply(s.Table());
}

TEST(WalkRefresh, AFolderWalkedAgainEqualsAWholeWalkAfterTheChange) {
    TTempTree t;
    Plant(t);
    t.Sync();
    auto s = Ordered(t.Path());
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    const TEntryIdentity folderIdentity = s->Table().IdentityOf(FolderAt(*s, "a/b"));
    ChangeBelowB(t);
    t.Sync();

    TScanJob job;
    ASSERT_TRUE(Refresh(*s, "a/b", job)) << job.Error;
    EXPECT_TRUE(job.Warnings.empty());
    auto whole = Ordered(t.Path());
    EXPECT_EQ(Listing(*s), Listing(*whole));
    EXPECT_EQ(s->Table().IdentityOf(FolderAt(*s, "a/b")), folderIdentity);
    // Twice in a row, and a folder above the first one: nothing of an earlier refresh lingers.
    t.File("a/b/added/later", 3000);
    t.Sync();
    ASSERT_TRUE(Refresh(*s, "a/b/added", job)) << job.Error;
    ASSERT_TRUE(Refresh(*s, "a", job)) << job.Error;
    EXPECT_EQ(Listing(*s), Listing(*Ordered(t.Path())));
}

// Which name of a file with several counts its allocation: the one a whole walk meets first.
TEST(WalkRefresh, AFileWithSeveralNamesIsCountedOnceAsAWholeWalkCountsIt) {
    TTempTree t;
    Plant(t);
    t.Sync();
    auto s = Ordered(t.Path());
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    // A name inside goes, a file outside gains one inside, a new file gets two names inside.
    ASSERT_EQ(::unlink(t.At("a/b/linked").c_str()), 0);
    t.HardLink("five", "a/b/five-too");
    t.File("a/b/twice", 20000);
    t.HardLink("a/b/twice", "a/b/sub/twice-too");
    t.Sync();

    TScanJob job;
    ASSERT_TRUE(Refresh(*s, "a/b", job)) << job.Error;
    auto whole = Ordered(t.Path());
    EXPECT_EQ(Listing(*s), Listing(*whole));
    EXPECT_EQ(RootOf(*s)->SubFoldersTotSizeAlloc, RootOf(*whole)->SubFoldersTotSizeAlloc);
}

// Removals the monitor marked and did not count yet, inside the folder and outside it.
TEST(WalkRefresh, MarksNotYetCountedAreTakenWithTheRefresh) {
    TTempTree t;
    Plant(t);
    t.Sync();
    auto s = Ordered(t.Path());
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    ASSERT_TRUE(s->Table().MarkRemoved(PositionOf(*s, Find(*s, "five"))));
    ASSERT_TRUE(s->Table().MarkRemoved(PositionOf(*s, Find(*s, "a/b/sub/y"))));
    ASSERT_EQ(::unlink(t.At("five").c_str()), 0);
    ASSERT_EQ(::unlink(t.At("a/b/sub/y").c_str()), 0);
    ChangeBelowB(t);
    t.Sync();

    TScanJob job;
    ASSERT_TRUE(Refresh(*s, "a/b", job)) << job.Error;
    EXPECT_EQ(Listing(*s), Listing(*Ordered(t.Path())));
}

TEST(WalkRefresh, AFolderThatIsNoLongerTheScannedOneLeavesTheResultAsItWas) {
    struct TCase {
        const char* What;
        void (*Change)(const TTempTree&);
    };
    const TCase cases[] = {
        {"replaced by a link", [](const TTempTree& t) {
             RemoveTree(t.At("a/b"));
             t.Symlink(t.At("c"), "a/b");
         }},
        {"replaced by another folder", [](const TTempTree& t) {
             ASSERT_EQ(::rename(t.At("a/b").c_str(), t.At("moved").c_str()), 0);
             t.Dir("a/b");
         }},
        {"gone", [](const TTempTree& t) { RemoveTree(t.At("a/b")); }},
        {"below a folder replaced by a link", [](const TTempTree& t) {
             ASSERT_EQ(::rename(t.At("a").c_str(), t.At("elsewhere").c_str()), 0);
             t.Symlink(t.At("elsewhere"), "a");
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTempTree t;
        Plant(t);
        t.Sync();
        auto s = Ordered(t.Path());
        ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
        const std::string before = Listing(*s);
        c.Change(t);
        TScanJob job;
        EXPECT_FALSE(Refresh(*s, "a/b", job));
        EXPECT_TRUE(job.Failed);
        EXPECT_NE(job.Error.find(t.At("a/b")), std::string::npos) << job.Error;
        EXPECT_EQ(Listing(*s), before);
    }
}

TEST(WalkRefresh, ACancelledWalkChangesNothing) {
    TTempTree t;
    Plant(t);
    t.Sync();
    auto s = Ordered(t.Path());
    const std::string before = Listing(*s);
    ChangeBelowB(t);
    std::atomic<bool> cancel{true};
    TScanJob job;
    job.Cancel = &cancel;
    TFolderRefresh refresh(*s, FolderAt(*s, "a/b"), {});
    EXPECT_FALSE(refresh.Walk(job));
    EXPECT_FALSE(job.Failed);
    EXPECT_EQ(Listing(*s), before);
}

}  // namespace
}  // namespace dorvale::test
