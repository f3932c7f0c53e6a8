// TScanDiff between two walks of one real tree changed on disk in between: each change found
// by the inodes the walk keeps, and totals equal to the difference of du's way of counting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "diff_tables.h"
#include "walk_tree.h"

namespace dorvale::test {
namespace {

struct TDuTotals {
    int64_t Size = 0;       // every name's apparent size, as the walk counts it
    int64_t Allocated = 0;  // each inode's blocks once (du -s -B1 without the folders' own)
    int64_t Files = 0;
};

// Visits the names below root and leaves folders out. A file with two names adds to Files and Size
// twice: the 5000 bytes of "stays" and its link docs/stays-again make 10000, while their shared
// blocks go into Allocated once.
TDuTotals DuTotals(const std::string& root) {
    TDuTotals t;
    std::set<ino_t> seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat keeps a symbolic link from being followed, so it would count with its own size and
        // not its target's.
        if (::lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        ++t.Files;
        t.Size += st.st_size;
        const int64_t blocks = st.st_blocks * 512;
        // The insert comes first, so an inode is marked as seen whatever its block count; one
        // holding less than 4096 bytes adds no allocation.
        if (seen.insert(st.st_ino).second && blocks >= 4096) t.Allocated += blocks;
    }
    return t;
}

// Syncs before walking, then fills in folder totals and sorts. Both sides of a diff go through
// here, so the two tables are prepared alike.
std::unique_ptr<TNTFS_FILES> Scan(const TTempTree& tree) {
    tree.Sync();
    auto scan = Walk(tree.Path());
    scan->CalculateDirSizes(false);
    scan->SortTreeSizeOrder();
    return scan;
}

// A missing entry fails the test through EXPECT_NE, so the Unchanged returned in its place cannot
// let an expected Unchanged pass unnoticed.
TChange ChangeAt(const TScanDiff& diff, const std::string& path) {
    const TDiffEntry* e = EntryAt(diff, path);
    EXPECT_NE(e, nullptr) << path;
    return e ? e->Change : TChange::Unchanged;
}

TEST(WalkDiff, ChangesMadeOnDiskBetweenTwoWalks) {
    TTempTree tree;
    for (const char* folder : {"docs", "inbox", "photos", "photos/2025", "archive"}) tree.Dir(folder);
    tree.File("docs/report.pdf", 40000);
    tree.File("docs/old.log", 12000);
    tree.File("docs/growing.db", 8192);
    tree.File("inbox/letter.txt", 16384);
    tree.File("photos/2025/a.jpg", 50000);
    tree.File("photos/2025/b.jpg", 60000);
    tree.File("stays", 5000);
    tree.HardLink("stays", "docs/stays-again");
    const auto old = Scan(tree);
    // Reads the live tree, so it has to run before the changes below.
    const TDuTotals duBefore = DuTotals(tree.Path());

    tree.File("docs/new.bin", 30000);
    std::filesystem::remove(tree.At("docs/old.log"));
    std::filesystem::resize_file(tree.At("docs/growing.db"), 100000);
    std::filesystem::rename(tree.At("inbox/letter.txt"), tree.At("archive/letter.txt"));
    std::filesystem::rename(tree.At("photos/2025"), tree.At("photos/summer"));
    const auto now = Scan(tree);
    const TDuTotals duAfter = DuTotals(tree.Path());

    // Matches entries by identity: the second flag is true here and false in the test below, which
    // compares by path alone.
    const TScanDiff diff(old->Table(), now->Table(), {false, true, true});
    EXPECT_EQ(ChangeAt(diff, "docs/new.bin"), TChange::Added);
    EXPECT_EQ(ChangeAt(diff, "docs/old.log"), TChange::Removed);
    EXPECT_EQ(ChangeAt(diff, "docs/growing.db"), TChange::Grown);
    EXPECT_EQ(ChangeAt(diff, "archive/letter.txt"), TChange::Moved);
    EXPECT_EQ(ChangeAt(diff, "photos/summer"), TChange::Moved);
    EXPECT_EQ(ChangeAt(diff, "photos/summer/a.jpg"), TChange::Unchanged);
    EXPECT_EQ(ChangeAt(diff, "docs/stays-again"), TChange::Unchanged);
    EXPECT_EQ(ChangeAt(diff, "inbox"), TChange::Shrunk);
    EXPECT_EQ(ChangeAt(diff, "archive"), TChange::Grown);
    // 30000 - 12000 + 91808 = 109808; the unchanged link stays-again adds nothing.
    EXPECT_EQ(EntryAt(diff, "docs")->SizeDelta, 30000 - 12000 + (100000 - 8192));
    EXPECT_EQ(diff.Totals().Added, 1u);
    EXPECT_EQ(diff.Totals().Removed, 1u);
    // The letter and the renamed folder. The photos inside photos/summer keep their parent and
    // name, so they are not counted as moves.
    EXPECT_EQ(diff.Totals().Moved, 2u);
    EXPECT_EQ(diff.Totals().SizeDelta, duAfter.Size - duBefore.Size);
    EXPECT_EQ(diff.Totals().AllocatedDelta, duAfter.Allocated - duBefore.Allocated);
    EXPECT_EQ(diff.Totals().FilesDelta, duAfter.Files - duBefore.Files);
    EXPECT_EQ(diff.Totals().FoldersDelta, 0);
}

// Compared by path alone, as for two different folders: the moves become removals and additions.
TEST(WalkDiff, WithoutIdentitiesAMoveIsARemovalAndAnAddition) {
    TTempTree tree;
    tree.Dir("a");
    tree.Dir("b");
    tree.File("a/file", 20000);
    const auto old = Scan(tree);
    std::filesystem::rename(tree.At("a/file"), tree.At("b/file"));
    const auto now = Scan(tree);
    const TScanDiff diff(old->Table(), now->Table(), {false, false, true});
    EXPECT_EQ(ChangeAt(diff, "a/file"), TChange::Removed);
    EXPECT_EQ(ChangeAt(diff, "b/file"), TChange::Added);
    // The file's 20000 bytes are taken off under a and added under b, so the total stays level.
    EXPECT_EQ(diff.Totals().SizeDelta, 0);
}

}  // namespace
}  // namespace dorvale::test
