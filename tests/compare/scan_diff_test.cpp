// TScanDiff on tables built by hand: what pairs by identity and what by path, the change of
// every entry, folder deltas, totals, case rules, hard links and reused identities.
#include <gtest/gtest.h>

#include <set>

#include "diff_tables.h"
#include "upcase.h"

namespace dorvale::test {
namespace {

// The flags are, in order: fold the case of names, pair by identity, and treat identities as
// possibly reused. With the second one off, only paths pair entries.
constexpr TDiffOptions kSameSource{false, true, false};
constexpr TDiffOptions kByPath{false, false, false};

// Path is relative to the root, and "" is the root itself. A folder's deltas include everything
// below it, while a file counts as 1, -1 or 0 in FilesDelta.
struct TExpected {
    const char* Path;
    TChange Change;
    int64_t SizeDelta;
    int32_t FilesDelta;
};

// Checks in both directions: each expected path must have exactly these values, and any entry at
// an unlisted path must be Unchanged. A test therefore has to list the folders whose totals
// change, up to the root. Two entries can share a path when one was removed and another took its
// place; the second is then not reported, so such a test must check it separately.
void ExpectChanges(const TScanDiff& diff, const std::vector<TExpected>& expected) {
    std::set<std::string> listed;
    for (const TExpected& x : expected) {
        const TDiffEntry* e = EntryAt(diff, x.Path);
        ASSERT_NE(e, nullptr) << x.Path;
        EXPECT_EQ(e->Change, x.Change) << x.Path;
        EXPECT_EQ(e->SizeDelta, x.SizeDelta) << x.Path;
        EXPECT_EQ(e->FilesDelta, x.FilesDelta) << x.Path;
        listed.insert(x.Path);
    }
    for (const TDiffEntry& e : diff.Entries()) {
        const std::string path = RelativePath(e.After ? e.After : e.Before);
        if (!listed.count(path) && e.Change != TChange::Unchanged) ADD_FAILURE() << "unexpected change at " << path;
    }
}

// Every entry of either side appears once; the totals are the roots' difference.
void ExpectCoversBothSides(const TFileTable& before, const TFileTable& after, const TScanDiff& diff) {
    // A failed insert means that two entries claim the same record, so one file was paired twice.
    std::set<const TMFT_RECORD*> olds, news;
    for (const TDiffEntry& e : diff.Entries()) {
        if (e.Before) {
            EXPECT_TRUE(olds.insert(e.Before).second);
        }
        if (e.After) {
            EXPECT_TRUE(news.insert(e.After).second);
        }
    }
    // With no record repeated, equal counts mean that none was left out. The root is in FileList
    // too, so it needs an entry of its own.
    EXPECT_EQ(olds.size(), before.FileList().size());
    EXPECT_EQ(news.size(), after.FileList().size());
    const TMFT_RECORD* a = after.Root();
    const TMFT_RECORD* b = before.Root();
    // The sizes are subtracted first and cast afterwards, so a total that shrank comes out as a
    // negative delta.
    EXPECT_EQ(diff.Totals().SizeDelta, static_cast<int64_t>(a->SubFoldersTotSize - b->SubFoldersTotSize));
    const auto allocated = static_cast<int64_t>(a->SubFoldersTotSizeAlloc - b->SubFoldersTotSizeAlloc);
    EXPECT_EQ(diff.Totals().AllocatedDelta, allocated);
    EXPECT_EQ(diff.Totals().FilesDelta, int64_t{a->SubFoldersNumFiles} - b->SubFoldersNumFiles);
    EXPECT_EQ(diff.Totals().FoldersDelta, int64_t{a->SubFoldersNumDirs} - b->SubFoldersNumDirs);
}

TEST(ScanDiff, EachKindOfChangeWithTheFolderDeltasAbove) {
    TTableBuilder old, now;
    old.File("keep/same", {1000, 11}).File("keep/grows", {2000, 12}).File("keep/shrinks", {9000, 13});
    old.File("gone/x", {500, 14}).File("gone/y", {700, 15}).File("from/travels", {3000, 16});
    old.Folder("to");
    now.File("keep/same", {1000, 11}).File("keep/grows", {2500, 12}).File("keep/shrinks", {4000, 13});
    now.File("keep/new", {800, 17}).File("to/travels", {3000, 16}).Folder("from");
    const TFileTable& before = old.Done();
    const TFileTable& after = now.Done();
    const TScanDiff diff(before, after, kSameSource);
    // A moved file has no delta of its own, but its size leaves one folder and enters the other:
    // "from" loses 3000 and "to" gains 3000, which cancel at the root. The root is left with -3700
    // from "keep" and -1200 from "gone", -4900 in all. Its file count goes from 6 to 5.
    ExpectChanges(diff, {
        {"keep", TChange::Shrunk, 500 - 5000 + 800, 1},
        {"keep/grows", TChange::Grown, 500, 0},
        {"keep/shrinks", TChange::Shrunk, -5000, 0},
        {"keep/new", TChange::Added, 800, 1},
        {"gone", TChange::Removed, -1200, -2},
        {"gone/x", TChange::Removed, -500, -1},
        {"gone/y", TChange::Removed, -700, -1},
        {"from", TChange::Shrunk, -3000, -1},
        {"to", TChange::Grown, 3000, 1},
        {"to/travels", TChange::Moved, 0, 0},
        {"", TChange::Shrunk, 500 - 5000 + 800 - 1200, -1},
    });
    ExpectCoversBothSides(before, after, diff);
    const TDiffTotals& t = diff.Totals();
    EXPECT_EQ(t.Added, 1u);
    // The folder "gone" counts as well as its two files.
    EXPECT_EQ(t.Removed, 3u);
    EXPECT_EQ(t.Moved, 1u);
}

// A renamed folder is one move whatever lies below it; without identities (or from another
// source) it is a removal and an addition of everything in it.
TEST(ScanDiff, ARenamedFolderMovesByIdentityAndIsReplacedByPath) {
    for (const bool identity : {true, false}) {
        TTableBuilder old, now;
        // Only the top folder and the files get matching identities. "deep" gets a hash of its
        // whole path, which differs between "photos/deep" and "pictures/deep", so it has to pair
        // by name below the folder already paired. It and the files must then be Unchanged,
        // because their parent moved and they did not.
        old.Folder("photos", 40).File("photos/a.jpg", {4000, 41}).File("photos/deep/b.jpg", {6000, 42});
        now.Folder("pictures", 40).File("pictures/a.jpg", {4000, 41}).File("pictures/deep/b.jpg", {6000, 42});
        const TFileTable& before = old.Done();
        const TFileTable& after = now.Done();
        const TScanDiff diff(before, after, identity ? kSameSource : kByPath);
        if (identity) {
            ExpectChanges(diff, {{"pictures", TChange::Moved, 0, 0}});
        } else {
            // The root is not listed: 10000 bytes and 2 files go and the same amount comes, so its
            // deltas are 0.
            ExpectChanges(diff, {
                {"photos", TChange::Removed, -10000, -2}, {"photos/a.jpg", TChange::Removed, -4000, -1},
                {"photos/deep", TChange::Removed, -6000, -1}, {"photos/deep/b.jpg", TChange::Removed, -6000, -1},
                {"pictures", TChange::Added, 10000, 2}, {"pictures/a.jpg", TChange::Added, 4000, 1},
                {"pictures/deep", TChange::Added, 6000, 1}, {"pictures/deep/b.jpg", TChange::Added, 6000, 1},
            });
        }
        ExpectCoversBothSides(before, after, diff);
    }
}

// Identity comes before path: a file deleted and another moved into its place.
TEST(ScanDiff, IdentityWinsOverAnOldPath) {
    TTableBuilder old, now;
    old.File("a/f", {100, 50}).File("b/g", {200, 51});
    // The file with identity 51 now has the path that identity 50 had. Pairing by path first would
    // report "a/f" as grown from 100 to 200 and "b/g" as removed.
    now.File("a/f", {200, 51}).Folder("b");
    const TScanDiff diff(old.Done(), now.Done(), kSameSource);
    const TDiffEntry* moved = EntryAt(diff, "a/f");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Change, TChange::Moved);
    EXPECT_EQ(RelativePath(moved->Before), "b/g");
    ExpectChanges(diff, {{"a/f", TChange::Moved, 0, 0}, {"a", TChange::Grown, 100, 0}, {"b", TChange::Shrunk, -200, -1},
                         {"", TChange::Shrunk, -100, -1}});
    size_t removed = 0;
    // The removed file has the old path "a/f", the same as the moved one, so a lookup by path
    // cannot tell them apart; its size of 100 does.
    for (const TDiffEntry& e : diff.Entries()) removed += e.Change == TChange::Removed && e.Before->FileSize == 100;
    EXPECT_EQ(removed, 1u);
}

// An inode given to a new file elsewhere is not a move; one that kept size and time is.
TEST(ScanDiff, ReusedIdentitiesPairOnlyWhatStayedTheSame) {
    const TDiffOptions reused{false, true, true};
    TTableBuilder old, now;
    // Identity 60 returns with another size and time, so it is taken for a new file. Identity 61
    // keeps 300 bytes and time 46001, so it is the same file in another folder.
    old.File("a/old", {100, 60, 46000}).File("a/kept", {300, 61, 46001});
    now.File("b/new", {120, 60, 46005}).File("b/kept", {300, 61, 46001});
    const TScanDiff diff(old.Done(), now.Done(), reused);
    EXPECT_EQ(EntryAt(diff, "b/new")->Change, TChange::Added);
    EXPECT_EQ(EntryAt(diff, "a/old")->Change, TChange::Removed);
    EXPECT_EQ(EntryAt(diff, "b/kept")->Change, TChange::Moved);
}

// The newer scan's rules: NTFS names match whatever their case, a walk's only exactly.
TEST(ScanDiff, NamesMatchByTheNewerSourcesCaseRule) {
    // Folding uses a case table kept outside the comparison, so it is reset before the test relies
    // on it.
    ResetUpcaseTable();
    for (const bool fold : {true, false}) {
        TTableBuilder old, now;
        old.File("Docs/Readme.TXT", {100});
        now.File("DOCS/README.txt", {150});
        const TScanDiff diff(old.Done(), now.Done(), {fold, false, false});
        if (fold) {
            // A pair is found under its new spelling, because the path of the after side is used.
            // A change of case alone is no move, so these entries are Grown by 50.
            ExpectChanges(diff, {{"DOCS", TChange::Grown, 50, 0}, {"DOCS/README.txt", TChange::Grown, 50, 0},
                                 {"", TChange::Grown, 50, 0}});
        } else {
            EXPECT_EQ(EntryAt(diff, "DOCS/README.txt")->Change, TChange::Added);
            EXPECT_EQ(EntryAt(diff, "Docs/Readme.TXT")->Change, TChange::Removed);
        }
    }
}

// Two old names that fold together meet one new name: the first in tree order takes it.
TEST(ScanDiff, NamesThatFoldTogetherPairOnlyOnce) {
    ResetUpcaseTable();
    TTableBuilder old, now;
    // The larger "NOTES" comes first in the tree order, which goes by size. It takes "Notes" with
    // an equal size of 300, so that pair is Unchanged and "notes" is left over.
    old.File("dir/NOTES", {300}).File("dir/notes", {200});
    now.File("dir/Notes", {300});
    const TScanDiff diff(old.Done(), now.Done(), {true, false, false});
    EXPECT_EQ(EntryAt(diff, "dir/Notes")->Change, TChange::Unchanged);
    EXPECT_EQ(RelativePath(EntryAt(diff, "dir/Notes")->Before), "dir/NOTES");
    EXPECT_EQ(EntryAt(diff, "dir/notes")->Change, TChange::Removed);
    EXPECT_EQ(diff.Totals().Removed, 1u);
}

// A second name adds its size but no allocation; names of one file pair by path.
TEST(ScanDiff, AHardLinkAddsItsSizeButNotItsAllocation) {
    TTableBuilder old, now;
    old.File("a/data", {10000, 70});
    // Both new names carry identity 70, and the one at the old path must get the old record. The
    // link's 10000 bytes would take 12288 on disk, but they are already counted under "a/data", so
    // its allocated delta is 0.
    now.File("a/data", {10000, 70}).File("b/data-again", {10000, 70, 46000, true});
    const TFileTable& before = old.Done();
    const TFileTable& after = now.Done();
    const TScanDiff diff(before, after, kSameSource);
    EXPECT_EQ(EntryAt(diff, "a/data")->Change, TChange::Unchanged);
    const TDiffEntry* link = EntryAt(diff, "b/data-again");
    EXPECT_EQ(link->Change, TChange::Added);
    EXPECT_EQ(link->SizeDelta, 10000);
    EXPECT_EQ(link->AllocatedDelta, 0);
    EXPECT_EQ(diff.Totals().AllocatedDelta, 0);
    EXPECT_EQ(diff.Totals().SizeDelta, 10000);
    ExpectCoversBothSides(before, after, diff);
}

// Enough entries at one depth that their lookups run on helper threads.
TEST(ScanDiff, AWideFolderPairsEveryEntryByPath) {
    TTableBuilder old, now;
    size_t removed = 0, grown = 0;
    for (int i = 0; i < 6000; ++i) {
        const std::string name = "wide/f" + std::to_string(i);
        old.File(name, {1000});
        // Of the 6000 files, the 858 multiples of 7 are dropped, and of the rest the 1028
        // multiples of 5 grow by 500 bytes. The net change is -341000 bytes, so "wide" and the
        // root shrink and cannot add to the Grown total.
        if (i % 7 == 0) {
            ++removed;
        } else {
            // The values are unsigned because a signed int known only at run time would be a
            // narrowing conversion inside the braces, which does not compile.
            now.File(name, {i % 5 == 0 ? 1500u : 1000u});
            grown += i % 5 == 0;
        }
    }
    for (int i = 0; i < 300; ++i) now.File("wide/new" + std::to_string(i), {10});
    const TScanDiff diff(old.Done(), now.Done(), kByPath);
    EXPECT_EQ(diff.Totals().Removed, removed);
    EXPECT_EQ(diff.Totals().Added, 300u);
    EXPECT_EQ(diff.Totals().Grown, grown + 0u);
    EXPECT_EQ(diff.Totals().Moved, 0u);
    // Each side is cast before the subtraction, since the removed bytes outweigh the added ones
    // and an unsigned difference would wrap.
    EXPECT_EQ(diff.Totals().SizeDelta, static_cast<int64_t>(grown * 500 + 300 * 10) - static_cast<int64_t>(removed * 1000));
}

TEST(ScanDiff, LargestChangesComeFirstByMagnitude) {
    TTableBuilder old, now;
    old.File("small", {100}).File("big", {90000}).File("mid", {5000});
    now.File("small", {150}).File("mid", {1000}).File("new", {20000});
    const TScanDiff diff(old.Done(), now.Done(), kByPath);
    std::vector<std::string> order;
    for (const TDiffEntry* e : diff.LargestChanges()) order.push_back(RelativePath(e->After ? e->After : e->Before));
    // The sign is ignored and the root is ranked along with the files: -90000, then the root with
    // -73950 (95100 to 21150), 20000, -4000 and 50.
    EXPECT_EQ(order, (std::vector<std::string>{"big", "", "new", "mid", "small"}));
    // The argument caps the list; without one, all five changes are returned.
    EXPECT_EQ(diff.LargestChanges(2).size(), 2u);
}

TEST(ScanDiff, IdenticalScansHaveNoChanges) {
    TTableBuilder old, now;
    for (TTableBuilder* b : {&old, &now}) b->File("a/b/c", {123, 80}).File("a/d", {456, 81}).Folder("e");
    const TScanDiff diff(old.Done(), now.Done(), kSameSource);
    // Unchanged entries are left out altogether, the root included, rather than listed with a
    // delta of 0.
    EXPECT_TRUE(diff.LargestChanges().empty());
    EXPECT_EQ(diff.Totals().SizeDelta, 0);
}

}  // namespace
}  // namespace dorvale::test
