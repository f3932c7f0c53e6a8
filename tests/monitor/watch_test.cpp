// The monitor on a real folder, on both back ends: removals, renames, moves inside, out of and
// into the tree, a folder removed with its subtree, a removed hard-linked name, folders that
// appear or are renamed after the start, and a burst of removals delivered whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "monitor_fixture.h"

namespace dorvale::test {
namespace {

namespace fs = std::filesystem;
using A = TFolderAction;

// The watched folder and a sibling outside it, on one file system; for fanotify a tmpfs
// mounted for the test.
class WatchBackend : public ::testing::TestWithParam<TWatchBackend> {
public:
    // Prepares the two sibling folders, or skips the test when fanotify lacks the rights or the
    // mount it needs. A skip in SetUp also keeps the test body from running, so Watched and
    // Outside may be left empty there.
    void SetUp() override {
        std::string base = FTemp.Path();
        if (GetParam() == TWatchBackend::Fanotify) {
            if (!MayMarkFileSystems()) GTEST_SKIP() << "fanotify needs CAP_SYS_ADMIN (run as root)";
            // Kept in the fixture so that the mount lasts as long as the test does.
            FMount = std::make_unique<TTmpfsMount>();
            if (FMount->Path().empty()) GTEST_SKIP() << "cannot mount a tmpfs to mark";
            base = FMount->Path();
        }
        // Siblings under one base share a file system, which the moves in and out of the tree
        // need: rename fails across file systems.
        Watched = base + "/watched";
        Outside = base + "/outside";
        fs::create_directories(Watched);
        fs::create_directories(Outside);
    }

    std::string In(const std::string& rel) const { return Watched + "/" + rel; }

    TTempDir FTemp;
    // Null for inotify, which works in the plain temporary folder.
    std::unique_ptr<TTmpfsMount> FMount;
    std::string Watched;
    std::string Outside;
};

TEST_P(WatchBackend, ReportsEachChangeWithItsPathRelativeToTheFolder) {
    struct TCase {
        const char* What;
        std::vector<std::string> Tree;
        std::function<void(const WatchBackend&)> Change;
        std::vector<TSeen> Expected;
    };
    // Expected entries must come in this order, but others may lie between them. That is why the
    // case of the removed subtree leaves out sub/f2: the order in which remove_all visits siblings
    // is not fixed, while f1 before deeper before sub is, since a folder has to be empty before it
    // can go.
    const TCase cases[] = {
        {"a file deep below is removed", {"sub/deeper/file.txt"},
         [](const WatchBackend& t) { fs::remove(t.In("sub/deeper/file.txt")); },
         {{A::faRemoved, "sub/deeper/file.txt"}}},
        {"a rename inside one folder is old then new", {"sub/a"},
         [](const WatchBackend& t) { fs::rename(t.In("sub/a"), t.In("sub/b")); },
         {{A::faRenamedOld, "sub/a"}, {A::faRenamedNew, "sub/b"}}},
        {"a move into another folder is a removal and an addition", {"sub/a", "other/"},
         [](const WatchBackend& t) { fs::rename(t.In("sub/a"), t.In("other/a")); },
         {{A::faRemoved, "sub/a"}, {A::faNew, "other/a"}}},
        {"a move out of the tree is a removal", {"sub/a"},
         [](const WatchBackend& t) { fs::rename(t.In("sub/a"), t.Outside + "/a"); },
         {{A::faRemoved, "sub/a"}}},
        {"a folder removed with its subtree", {"sub/deeper/f1", "sub/f2"},
         [](const WatchBackend& t) { fs::remove_all(t.In("sub")); },
         {{A::faRemoved, "sub/deeper/f1"}, {A::faRemoved, "sub/deeper"}, {A::faRemoved, "sub"}}},
        {"one name of a hard-linked file is removed", {"sub/a", "other/"},
         [](const WatchBackend& t) {
             // The link is made while the monitor runs, so reports of its creation may come first
             // and are passed over. What counts is that the removal names other/a2 and not sub/a,
             // the file's other name.
             fs::create_hard_link(t.In("sub/a"), t.In("other/a2"));
             fs::remove(t.In("other/a2"));
         },
         {{A::faRemoved, "other/a2"}}},
        {"a folder moved in from outside is watched", {},
         [](const WatchBackend& t) {
             // The folder is filled outside and then renamed in, so it enters the tree in one step
             // with its content already there.
             MakeTree(t.Outside, {"moved/x"});
             fs::rename(t.Outside + "/moved", t.In("moved"));
         },
         {{A::faNew, "moved"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // All cases share one fixture, so the watched folder is rebuilt to keep leftovers of one
        // case from reaching the next.
        fs::remove_all(Watched);
        fs::create_directories(Watched);
        MakeTree(Watched, c.Tree);
        TWatchedRun run(Watched, GetParam());
        // The change may only be made once the watches are in place; made earlier, it could go
        // unreported and the wait below would run its full minute.
        ASSERT_TRUE(run.Start());
        c.Change(*this);
        // Not fatal, so the remaining cases still run after a miss.
        EXPECT_TRUE(run.WaitToSee(c.Expected)) << Describe(run.Seen);
        EXPECT_TRUE(run.Notes.empty());
    }
}

TEST_P(WatchBackend, FoldersThatAppearOrAreRenamedLaterKeepReporting) {
    MakeTree(Watched, {"old/x"});
    TWatchedRun run(Watched, GetParam());
    ASSERT_TRUE(run.Start());
    fs::create_directory(In("new"));
    // Waiting for the report matters: the test relies on "new" being watched once its faNew has
    // arrived. Without the wait, f could come and go before anything watched the folder.
    ASSERT_TRUE(run.WaitToSee({{A::faNew, "new"}})) << Describe(run.Seen);
    WriteText(In("new/f"), "f");
    fs::remove(In("new/f"));
    // The removal of x follows the rename at once and must carry the new path, renamed/x; a watch
    // that still held the old name would report old/x.
    fs::rename(In("old"), In("renamed"));
    fs::remove(In("renamed/x"));
    EXPECT_TRUE(run.WaitToSee({{A::faRemoved, "new/f"},
                               {A::faRenamedOld, "old"},
                               {A::faRenamedNew, "renamed"},
                               {A::faRemoved, "renamed/x"}}))
        << Describe(run.Seen);
}

TEST_P(WatchBackend, ABurstOfRemovalsArrivesWhole) {
    constexpr int kFiles = 20000;
    fs::create_directories(In("many"));
    // The files are made before the monitor starts, so only their removal is reported.
    for (int i = 0; i < kFiles; ++i) WriteText(In("many/f" + std::to_string(i)), "");
    TWatchedRun run(Watched, GetParam());
    ASSERT_TRUE(run.Start());
    fs::remove_all(In("many"));
    // It is enough to wait for the folder itself: it can only be removed once empty, so its
    // removal follows those of its files.
    ASSERT_TRUE(run.WaitToSee({{A::faRemoved, "many"}})) << run.Seen.size();
    size_t removed = 0;
    for (const TSeen& e : run.Seen) removed += e.Action == A::faRemoved;
    // 20000 files and the folder make 20001 removals. Fewer would mean some were lost, more that
    // some were reported twice.
    EXPECT_EQ(static_cast<size_t>(kFiles) + 1, removed);
    EXPECT_TRUE(run.Notes.empty());
}

// Folders a scan found are watched as listed, without walking the disk: a folder left out of
// the list reports nothing, the listed ones and folders made later do.
TEST_P(WatchBackend, TheScannedFoldersAreWatchedWithoutAWalk) {
    MakeTree(Watched, {"listed/deeper/f", "unlisted/f", "f"});
    TWatchedRun run(Watched, GetParam());
    // Starts from the present options so that the back end chosen by the constructor is kept;
    // fresh ones would lose it.
    TWatchOptions options = run.Mon.WatchOptions();
    // Parents stand before their children. "gone" does not exist on disk, as when a folder
    // vanished after the scan, and must neither stop the start nor raise a note that would end the
    // wait early.
    options.KnownFolders = [] {
        return std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"listed", "listed/deeper", "gone"});
    };
    run.Mon.SetWatchOptions(options);
    ASSERT_TRUE(run.Start());
    // Removed first on purpose: if it were reported at all, it would be expected ahead of the
    // changes awaited below, which gives the final check its meaning.
    fs::remove(In("unlisted/f"));
    fs::remove(In("listed/deeper/f"));
    fs::create_directory(In("new"));
    ASSERT_TRUE(run.WaitToSee({{A::faRemoved, "listed/deeper/f"}, {A::faNew, "new"}})) << Describe(run.Seen);
    // "new" was never in the list, so this shows that folders made after the start are picked up
    // as well.
    WriteText(In("new/g"), "g");
    fs::remove(In("new/g"));
    // f lies directly in the watched folder, which is not in the list either and is watched
    // regardless.
    fs::remove(In("f"));
    ASSERT_TRUE(run.WaitToSee({{A::faRemoved, "new/g"}, {A::faRemoved, "f"}})) << Describe(run.Seen);
    for (const TSeen& e : run.Seen) EXPECT_NE("unlisted/f", e.Name);
}

// The prefix is left empty and the lambda names each instance, so tests appear as
// WatchBackend.Name/Inotify rather than under an index. Names must be unique and made of letters,
// digits or underscores, so a further back end needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(, WatchBackend, ::testing::Values(TWatchBackend::Inotify, TWatchBackend::Fanotify),
                         [](const auto& info) {
                             return std::string(info.param == TWatchBackend::Inotify ? "Inotify" : "Fanotify");
                         });

}  // namespace
}  // namespace dorvale::test
