// Parent cycles: a root that names another parent must stay the top of the tree, and every
// ancestor walk (totals, paths, orders, orphan removal) must end on a cycle that is left in.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "decode_support.h"
#include "ntfs_layout.h"

namespace dorvale::test {
namespace {

// The record must already be in the image, as at() throws otherwise. The flag is OR-ed into a
// copy, which keeps the other flags, and the copy then replaces the stored record.
void MarkFolder(TMftImage& mft, uint64_t recno) {
    std::vector<uint8_t> record = mft.Records().at(recno);
    record[ntfs::record::kFlags] |= kFlagFolder;
    mft.Put(recno, record);
}

// Searches by record number instead of path, so it finds an entry wherever it hangs in the tree.
// Returns null when the record has no entry, which is how the test proves a removal.
const TMFT_RECORD* Entry(const TNTFS_FILES& s, uint64_t recno) {
    for (const TMFT_RECORD* r : s.FileList())
        if (r && r->RecNo == recno) return r;
    return nullptr;
}

// With nameInExtension the root carries just a list that points to record 45 for its name. The
// parent argument then has no effect here, and record 45 has to supply it.
std::vector<uint8_t> RootRecord(uint64_t parent, bool nameInExtension) {
    TRecordBuilder b;
    b.Folder().StandardInfo(Ticks(2020, 1, 1));
    if (nameInExtension)
        b.AttributeList({{kTypeStandardInfo, Ref(5)}, {kTypeFileName, Ref(45)}});
    else
        b.FileName(Ref(parent), u".");
    return b.Build();
}

TEST(ParentCycles, RootNamingAnotherParentStaysTheRoot) {
    const struct {
        const char* What;
        uint64_t RootParent;
        bool NameInExtension;  // entered after the folders below the root
        bool MftIsFolder;
    } cases[] = {
        {"root names parent 0, record 0 marked a folder", 0, false, true},
        {"root names parent 0", 0, false, false},
        {"root named in an extension names a folder below it", 40, true, false},
        {"root named in an extension names a file", 42, true, false},
    };
    for (const auto& c : cases) {
        TMftImage mft;
        mft.Put(40, Folder(5, u"below").Build());
        mft.Put(41, File(40, u"deep.txt", 20).Build());
        mft.Put(42, File(5, u"kept.txt", 10).Build());
        // Names record 0 as its parent: with record 0 marked a folder it would hang below $MFT.
        mft.Put(43, File(0, u"under-mft.txt", 5).Build());
        mft.Put(44, Folder(0, u"under-mft").Build());
        // Record 45 is present in all four cases and names the same parent as the root does, but
        // the root's attribute list refers to it just in the last two.
        mft.Put(45, TRecordBuilder().Base(Ref(5)).FileName(Ref(c.RootParent), u".").Build());
        PutSystemRecords(mft);
        // Written after PutSystemRecords so that this root is the one that stays. MarkFolder also
        // has to wait for that call, because record 0 must exist before its flag can be changed.
        mft.Put(5, RootRecord(c.RootParent, c.NameInExtension));
        if (c.MftIsFolder) MarkFolder(mft, 0);
        auto s = ScanDump(MakeDump(mft, 4096));
        ASSERT_TRUE(s) << c.What;
        EXPECT_FALSE(s->WasError) << c.What << ": " << s->ErrorMEssage;
        const TMFT_RECORD* root = s->Root();
        ASSERT_TRUE(root) << c.What;
        EXPECT_EQ(PathOf(*s, root), "C:\\") << c.What;
        // A count of exactly one catches both a lost entry and one entered twice.
        for (const char* path : {"C:\\below\\deep.txt", "C:\\kept.txt", "C:\\$MFT"})
            EXPECT_EQ(CountPath(*s, path), 1u) << c.What << ": " << path;
        // Records 43 and 44 name record 0 as parent. They must be gone even where record 0 is
        // marked a folder, since it is still not the top of the tree.
        EXPECT_FALSE(Entry(*s, 43)) << c.What;
        EXPECT_FALSE(Entry(*s, 44)) << c.What;
        ExpectConsistentTable(*s);
        s->CalculateDirSizes(false);
        // Counts the files left in the list, system files included. Equality with the root's total
        // shows that each of them hangs below the root and is counted once.
        int32_t files = 0;
        for (const TMFT_RECORD* r : s->FileList()) files += r && !r->IsFolder();
        EXPECT_EQ(root->SubFoldersNumFiles, files) << c.What;
        EXPECT_EQ(Find(*s, "C:\\below")->SubFoldersNumFiles, 1) << c.What;
    }
}

// Entered record by record, without the orphan removal that ends a scan.
class CycleTable : public ::testing::Test {
protected:
    // Parents are named before they exist: 40 refers to 41, which is entered next. The arrows in
    // the notes below run from a folder to its parent.
    void SetUp() override {
        s = GeometryOnly();
        Enter(5, Folder(5, u".").Build());
        Enter(40, Folder(41, u"ping").Build());  // 40 <-> 41
        Enter(41, Folder(40, u"pong").Build());
        Enter(42, Folder(40, u"tail").Build());
        Enter(43, File(42, u"in-cycle.txt", 100).Build());
        Enter(50, Folder(52, u"a").Build());  // 50 -> 52 -> 51 -> 50
        Enter(51, Folder(50, u"b").Build());
        Enter(52, Folder(51, u"c").Build());
        Enter(53, File(50, u"in-ring.txt", 7).Build());
        Enter(60, File(5, u"kept.txt", 1).Build());
    }

    // Returns void because the ASSERT macros need that.
    void Enter(uint64_t recno, const std::vector<uint8_t>& bytes) {
        TDecoded d = Decode(*s, bytes, recno);
        ASSERT_TRUE(d.Ok && s->AddRecord(d.Rec, false)) << recno;
    }

    // Looks the index up on each call, so it still finds the record after a sort has moved it. The
    // record must be in the table: a negative index would turn into a huge one in the cast.
    const TMFT_RECORD* At(uint64_t recno) const {
        return s->FileList()[static_cast<size_t>(s->FileListIndexOf(recno))];
    }

    std::unique_ptr<TNTFS_FILES> s;
};

TEST_F(CycleTable, TotalsCountEveryFolderOfACycleOnce) {
    s->CalculateDirSizes(false);
    // A folder on a cycle counts the others on it but not itself. From 52 the walk down meets 50,
    // then 51, then 52 again and stops, giving 2 folders and the 7 bytes of file 53.
    const struct {
        uint64_t RecNo;
        int32_t Files;
        uint64_t Bytes;
        int32_t Dirs;
    } expected[] = {
        {40, 1, 100, 2}, {41, 1, 100, 2}, {42, 1, 100, 0},  // below 40: 41 and 42
        {50, 1, 7, 2},   {51, 1, 7, 2},   {52, 1, 7, 2},    {5, 1, 1, 0},
    };
    for (const auto& e : expected) {
        const TMFT_RECORD* r = At(e.RecNo);
        EXPECT_EQ(r->SubFoldersNumFiles, e.Files) << e.RecNo;
        EXPECT_EQ(r->SubFoldersTotSize, e.Bytes) << e.RecNo;
        EXPECT_EQ(r->SubFoldersNumDirs, e.Dirs) << e.RecNo;
    }
    for (const TMFT_RECORD* r : s->FileList()) EXPECT_EQ(r->FileFlags, 0u) << "scratch marks left behind";
}

// File 43 climbs through 42 (tail), 40 (ping) and 41 (pong), then meets 40 again and stops. The
// root is not reached, so these paths have no drive prefix.
TEST_F(CycleTable, PathsStopAtTheFirstRepeat) {
    EXPECT_EQ(PathOf(*s, At(43)), "pong\\ping\\tail\\in-cycle.txt");
    EXPECT_EQ(PathOf(*s, At(53)), "b\\c\\a\\in-ring.txt");
    EXPECT_EQ(PathOf(*s, At(50)), "b\\c\\a");
}

TEST_F(CycleTable, AncestryAndOrdersEnd) {
    const TMFT_RECORD *x = nullptr, *y = nullptr;
    // Record 43 climbs into the cycle of 40 and 41, and 53 into the one of 50, 51 and 52. They
    // share no parent, so no siblings are found and the comparer throws instead of inventing an
    // order.
    EXPECT_FALSE(TNTFS_FILES::FindSiblingAncestors(At(43), At(53), x, y));
    EXPECT_THROW(TNTFS_FILES::CompareTreeOrder(At(43), At(53)), std::runtime_error);
    // Climbing from 43 reaches 42, whose parent is 40. Record 41 also has 40 as its parent, so 42
    // and 41 are the siblings.
    ASSERT_TRUE(TNTFS_FILES::FindSiblingAncestors(At(43), At(41), x, y));
    EXPECT_EQ(x, At(42));
    EXPECT_EQ(y, At(41));
    EXPECT_TRUE(TNTFS_FILES::IsAncestor(At(41), At(43)));
    // The root is not above 43, so this walk has no match to stop at and must notice the repeat.
    EXPECT_FALSE(TNTFS_FILES::IsAncestor(At(5), At(43)));
    // Comparing across two cycles throws, yet the sort must finish on the same table and lose no
    // entry.
    const size_t live = LiveEntries(s->FileList());
    s->CalculateDirSizes(false);
    s->SortTreeSizeOrder();
    EXPECT_EQ(LiveEntries(s->FileList()), live);
}

TEST_F(CycleTable, RemovalsOnAndBelowACycleRecountAsAWhole) {
    s->CalculateDirSizes(false);
    s->SortTreeSizeOrder();
    // MarkRemoved takes a position in the list, not a record number. The sort has moved the
    // entries, so the position is searched for by pointer.
    const auto positionOf = [&](uint64_t recno) {
        const auto& list = s->FileList();
        return static_cast<size_t>(std::find(list.begin(), list.end(), At(recno)) - list.begin());
    };
    ASSERT_TRUE(s->Table().MarkRemoved(positionOf(43)));  // below the ring 40 <-> 41
    ASSERT_TRUE(s->Table().MarkRemoved(positionOf(53)));  // in ring member 50
    s->Table().RecountRemoved();
    using TTotals = std::tuple<int32_t, int32_t, int32_t, int32_t, uint64_t, uint64_t>;
    // A snapshot is needed because CalculateDirSizes overwrites the totals in place. The full
    // count that follows is the reference the recount must match.
    std::vector<TTotals> recounted;
    const auto totals = [](const TMFT_RECORD* r) {
        return TTotals{r->ThisFolderNumFiles, r->ThisFolderNumDirs, r->SubFoldersNumFiles, r->SubFoldersNumDirs,
                       r->ThisFolderTotSize,  r->SubFoldersTotSize};
    };
    for (const TMFT_RECORD* r : s->FileList()) recounted.push_back(totals(r));
    s->CalculateDirSizes(true);
    // Compares by index, so it relies on CalculateDirSizes leaving the order of the list alone.
    for (size_t i = 0; i < s->FileList().size(); ++i)
        EXPECT_EQ(recounted[i], totals(s->FileList()[i])) << s->FileList()[i]->RecNo;
}

TEST_F(CycleTable, OrphanRemovalTakesTheCyclesOut) {
    s->RemoveOrphans();
    // The root and kept.txt remain. The other eight records climb into a cycle and so do not reach
    // the root.
    EXPECT_EQ(LiveEntries(s->FileList()), 2u);
    EXPECT_EQ(CountPath(*s, "C:\\kept.txt"), 1u);
    ExpectConsistentTable(*s);
}

}  // namespace
}  // namespace dorvale::test
