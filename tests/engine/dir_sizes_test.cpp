// Folder totals over scanned tables.
#include <gtest/gtest.h>

#include <functional>

#include "filetime.h"
#include "scan_support.h"

namespace dorvale::test {
namespace {

// Each number is both the slot a record is put in and the reference its children name as parent; 5
// is the root folder of an NTFS volume.
constexpr uint64_t kA = 30, kF1 = 31, kB = 32, kF2 = 33, kF3 = 34, kC = 35, kG = 36;

TRecordBuilder Folder(uint64_t parent, std::u16string_view name, uint64_t mtime) {
    TRecordBuilder b;
    b.Folder().StandardInfo(mtime).FileName(Ref(parent), name);
    return b;
}

//  C:\A (2020)            C:\A\f1 100 B, 1 cluster (2021-05-05)
//  C:\A\B (2023)          C:\A\B\f2 10 B resident (2021-01-01)
//  C:\A\C (2019, empty)   C:\A\B\f3 9000 B, 3 clusters (2020-06-06), also C:\f3-link
//  C:\g 1 B, modified at tick 0
TMftImage Tree() {
    TMftImage mft;
    mft.Put(kA, Folder(5, u"A", Ticks(2020, 1, 1)).Build());
    mft.Put(kF1, TRecordBuilder().StandardInfo(Ticks(2021, 5, 5)).FileName(Ref(kA), u"f1")
                     .NonResidentData(100, {{1, 500}}).Build());
    mft.Put(kB, Folder(kA, u"B", Ticks(2023, 1, 1)).Build());
    mft.Put(kF2, TRecordBuilder().StandardInfo(Ticks(2021, 1, 1)).FileName(Ref(kB), u"f2").ResidentData(10).Build());
    // The second name sits in the root, so this one record yields two entries: f3 in B and f3-link
    // beside A.
    mft.Put(kF3, TRecordBuilder().LinkCount(2).StandardInfo(Ticks(2020, 6, 6)).FileName(Ref(kB), u"f3")
                     .FileName(Ref(5, 5), u"f3-link").NonResidentData(9000, {{3, 600}}).Build());
    mft.Put(kC, Folder(kA, u"C", Ticks(2019, 1, 1)).Build());
    mft.Put(kG, TRecordBuilder().StandardInfo(0).FileName(Ref(5, 5), u"g").ResidentData(1).Build());
    return mft;
}

// The This fields cover a folder's direct children and the Sub fields everything below it, direct
// children included. For a file, both pairs of sizes hold its own size and allocation, and the
// counts are 0.
struct TTotals {
    int32_t ThisFiles, ThisDirs, SubFiles, SubDirs;
    uint64_t ThisSize, ThisAlloc, SubSize, SubAlloc;
    bool operator==(const TTotals&) const = default;
};

TTotals TotalsOf(const TMFT_RECORD* r) {
    return {r->ThisFolderNumFiles, r->ThisFolderNumDirs, r->SubFoldersNumFiles, r->SubFoldersNumDirs,
            r->ThisFolderTotSize,  r->ThisFolderTotSizeAlloc, r->SubFoldersTotSize, r->SubFoldersTotSizeAlloc};
}

// Lets a failed comparison print readable numbers, each pair as direct children / whole subtree.
std::ostream& operator<<(std::ostream& o, const TTotals& t) {
    return o << "files " << t.ThisFiles << "/" << t.SubFiles << ", dirs " << t.ThisDirs << "/" << t.SubDirs
             << ", size " << t.ThisSize << "/" << t.SubSize << ", alloc " << t.ThisAlloc << "/" << t.SubAlloc;
}

double Date(int y, int m, int d) { return FileTimeToDateTime(Ticks(y, m, d)); }

// For C:\A the direct file is f1 with 100 bytes, and the subtree adds 10 and 9000 to make 9110.
// Its allocation is 1 + 3 clusters, as the resident f2 takes none. Both folders, B and C, are
// direct children, so ThisDirs and SubDirs are both 2.
TEST(CalculateDirSizes, TotalsOfFoldersAndFiles) {
    auto s = ScanRecords(Tree());
    ASSERT_TRUE(s);
    s->CalculateDirSizes(false);
    const struct {
        const char* Path;
        TTotals Totals;
    } expected[] = {
        {"C:\\A", {1, 2, 3, 2, 100, 4096, 9110, 4 * 4096}},
        {"C:\\A\\B", {2, 0, 2, 0, 9010, 3 * 4096, 9010, 3 * 4096}},
        {"C:\\A\\C", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"C:\\A\\f1", {0, 0, 0, 0, 100, 4096, 100, 4096}},
        {"C:\\f3-link", {0, 0, 0, 0, 9000, 3 * 4096, 9000, 3 * 4096}},
    };
    for (const auto& e : expected) {
        const TMFT_RECORD* r = Find(*s, e.Path);
        ASSERT_TRUE(r) << e.Path;
        EXPECT_EQ(TotalsOf(r), e.Totals) << e.Path;
    }
    // The root holds the whole scan: every file entry's size, allocation without links.
    TTotals all{};
    // The root's numbers are summed from the list itself, so the check holds for whatever entries
    // the scan contains.
    const TMFT_RECORD* root = Find(*s, "C:\\");
    for (const TMFT_RECORD* r : s->FileList()) {
        // The list can hold empty slots, and the root is not part of its own totals.
        if (!r || r == root) continue;
        if (r->IsFolder()) {
            ++all.SubDirs;
            all.ThisDirs += r->ParentMFTRec == root;
            continue;
        }
        ++all.SubFiles;
        all.SubSize += r->FileSize;
        // A link adds its size but no clusters: f3 and f3-link bring 18000 bytes and 3 clusters to
        // the root.
        all.SubAlloc += r->DoNotCountFlag ? 0 : r->AllocSize;
        if (r->ParentMFTRec == root) {
            ++all.ThisFiles;
            all.ThisSize += r->FileSize;
            all.ThisAlloc += r->DoNotCountFlag ? 0 : r->AllocSize;
        }
    }
    EXPECT_EQ(TotalsOf(root), all);
    EXPECT_TRUE(Find(*s, "C:\\f3-link")->DoNotCountFlag);
}

// A folder takes the newest time among its own and those of the files at any depth below it. A
// goes from 2020 to the 2021-05-05 of f1 and ignores B's 2023; the empty C keeps 2019.
TEST(CalculateDirSizes, FolderTimesAreTheNewestFileBelow) {
    auto s = ScanRecords(Tree());
    ASSERT_TRUE(s);
    s->CalculateDirSizes(false);
    EXPECT_EQ(Find(*s, "C:\\A")->ModifiedDate, Date(2021, 5, 5)) << "a newer subfolder alone does not count";
    EXPECT_EQ(Find(*s, "C:\\A\\B")->ModifiedDate, Date(2023, 1, 1)) << "its own time is newer";
    EXPECT_EQ(Find(*s, "C:\\A\\C")->ModifiedDate, Date(2019, 1, 1));
    EXPECT_EQ(Find(*s, "C:\\g")->ModifiedDate, -109205.0);
    EXPECT_EQ(Find(*s, "C:\\")->ModifiedDate, Date(2021, 5, 5));
}

// Passing false adds to the totals already there, so a second run doubles each field of A, for
// example 9110 to 18220. Passing true clears them first and gives the first result again.
TEST(CalculateDirSizes, WithoutResetAddsWithResetRecounts) {
    auto s = ScanRecords(Tree());
    ASSERT_TRUE(s);
    s->CalculateDirSizes(false);
    const TMFT_RECORD* a = Find(*s, "C:\\A");
    const TMFT_RECORD* f1 = Find(*s, "C:\\A\\f1");
    const TTotals first = TotalsOf(a), firstFile = TotalsOf(f1);
    s->CalculateDirSizes(false);
    EXPECT_EQ(TotalsOf(a), (TTotals{2, 4, 6, 4, 200, 2 * 4096, 2 * 9110, 8 * 4096}));
    EXPECT_EQ(TotalsOf(f1), firstFile) << "a file's own fields are set, not added";
    s->CalculateDirSizes(true);
    EXPECT_EQ(TotalsOf(a), first);
}

TEST(CalculateDirSizes, DeletedEntriesDropOut) {
    auto s = ScanRecords(Tree());
    ASSERT_TRUE(s);
    s->CalculateDirSizes(false);
    TMFT_RECORD* f1 = const_cast<TMFT_RECORD*>(Find(*s, "C:\\A\\f1"));
    TMFT_RECORD* c = const_cast<TMFT_RECORD*>(Find(*s, "C:\\A\\C"));
    f1->Deleted = true;
    c->Deleted = true;
    // The reset is needed here, since without it the old totals would still include the two
    // deleted entries. A then keeps B with its 2 files, 9010 bytes and 3 clusters.
    s->CalculateDirSizes(true);
    EXPECT_EQ(TotalsOf(Find(*s, "C:\\A")), (TTotals{0, 1, 2, 1, 0, 0, 9010, 3 * 4096}));
    EXPECT_EQ(TotalsOf(f1), (TTotals{0, 0, 0, 0, 100, 4096, 100, 4096})) << "keeps its own sizes";
}

// Change edits the image once the system records are in place, to spoil or vary what the cluster
// size is worked out from.
struct TFactorCase {
    const char* What;
    uint32_t VolumeCluster;  // the cluster size the system files were laid out with
    bool Trailer;
    std::function<void(TMftImage&)> Change;
    uint64_t Alloc;  // of a 3-cluster file after the totals
};

// A copy without a trailer does not state its cluster size, so it is taken from $UpCase: 131072
// bytes in 2 clusters mean 65536 each. A trailer takes precedence, and when $UpCase is not
// recognised the 4096 default stays.
TEST(CalculateDirSizes, UpcaseCorrectsRawCopiesOnly) {
    const auto none = [](TMftImage&) {};
    const TFactorCase cases[] = {
        {"raw copy of 4 KiB clusters", 4096, false, none, 3 * 4096},
        {"raw copy of 64 KiB clusters", 65536, false, none, 3 * 65536},
        {"raw copy of 512-byte clusters", 512, false, none, 3 * 512},
        {"dump with trailer", 4096, true, none, 3 * 4096},
        {"trailer says 4 KiB although $UpCase looks like 64 KiB", 65536, true, none, 3 * 4096},
        {"$UpCase not at position 10", 65536, false, [](TMftImage& m) { m.Put(3, std::vector<uint8_t>(1024, 0)); },
         3 * 4096},
        {"name compared with case", 65536, false,
         [](TMftImage& m) {
             // Has the 2-cluster layout of a 64 KiB volume, so only the capitals in the name can
             // keep the allocation at 3 * 4096.
             m.Put(10, TRecordBuilder().StandardInfo(1).FileName(Ref(5, 5), u"$UPCASE")
                           .NonResidentData(131072, {{2, 960}}).Build());
         },
         3 * 4096},
    };
    for (const TFactorCase& c : cases) {
        TMftImage mft;
        mft.Put(40, TRecordBuilder().StandardInfo(1).FileName(Ref(5, 5), u"three").NonResidentData(9000, {{3, 70}}).Build());
        PutSystemRecords(mft, {c.VolumeCluster});
        // Has to follow PutSystemRecords, because the changes overwrite records at system
        // positions 3 and 10.
        c.Change(mft);
        auto s = ScanDump(c.Trailer ? MakeDump(mft, 4096) : MakeDump(mft, std::nullopt));
        ASSERT_TRUE(s);
        s->CalculateDirSizes(false);
        const TMFT_RECORD* f = Find(*s, "C:\\three");
        ASSERT_TRUE(f) << c.What;
        EXPECT_EQ(f->AllocSize, c.Alloc) << c.What;
        // A recount must not apply the correction again: a second factor of 16 would turn 196608
        // bytes into 3145728 on the 64 KiB copy.
        s->CalculateDirSizes(true);
        EXPECT_EQ(f->AllocSize, c.Alloc) << c.What << ": corrected once";
    }
}

}  // namespace
}  // namespace dorvale::test
