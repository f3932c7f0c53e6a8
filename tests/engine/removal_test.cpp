// Marking entries removed and recounting their ancestors, against a whole recount and against
// a fresh scan of the same records without the removed ones.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scan_support.h"

namespace dorvale::test {
namespace {

// Parent is the record number of the containing folder, while Path spells the same place as text,
// so a removal can be tested by prefix without walking up the parents. The two must agree in each
// row.
struct TNode {
    uint64_t RecNo;
    uint64_t Parent;
    std::string Path;  // below C:
    bool Folder;
    uint64_t Size;
    uint64_t Clusters;      // 0: resident data
    uint64_t LinkParent;    // a second name in this folder, or 0
    std::string LinkPath;
};

// C:\f3 also has the name C:\A\B\f3-link, which does not count its allocation.
const std::vector<TNode> kTree = {
    {30, 5, "A", true, 0, 0, 0, ""},
    {31, 30, "A\\f1", false, 100, 1, 0, ""},
    {32, 30, "A\\B", true, 0, 0, 0, ""},
    {33, 32, "A\\B\\f2", false, 10, 0, 0, ""},
    {34, 5, "f3", false, 9000, 3, 32, "A\\B\\f3-link"},
    {35, 32, "A\\B\\D", true, 0, 0, 0, ""},
    {36, 35, "A\\B\\D\\f4", false, 5000, 2, 0, ""},
    {37, 30, "A\\C", true, 0, 0, 0, ""},
    {38, 5, "g", false, 1, 0, 0, ""},
};

bool Gone(const std::string& path, const std::set<std::string>& removed) {
    // Finding the prefix at position 0 means the path lies below r. The added backslash keeps a
    // removed A\B from also taking a sibling such as A\Bx.
    for (const std::string& r : removed)
        if (path == r || path.rfind(r + "\\", 0) == 0) return true;
    return false;
}

std::u16string LastName(const std::string& path) {
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so a name in the root such as
    // g is taken whole.
    const std::string name = path.substr(path.rfind('\\') + 1);
    return std::u16string(name.begin(), name.end());
}

// The tree's records as they would be on disk after the `removed` paths went away; the MFT
// keeps its length, and so $MFT its size.
TMftImage Tree(const std::set<std::string>& removed = {}) {
    TMftImage mft;
    // The last row must have the highest record number: 38 + 1 reserves 39 records, whichever
    // paths are removed.
    mft.Reserve(kTree.back().RecNo + 1);
    for (const TNode& n : kTree) {
        if (Gone(n.Path, removed)) continue;
        // The second name goes when it or a folder above it is removed. Removing A\B thus leaves
        // f3 in the root with one name and a link count of 1.
        const bool link = n.LinkParent != 0 && !Gone(n.LinkPath, removed);
        TRecordBuilder b;
        if (n.Folder) b.Folder();
        // Record 30 is dated the 1st and record 38 the 9th, so entries of different records have
        // different times and a mixed-up time shows.
        b.LinkCount(link ? 2 : 1).StandardInfo(Ticks(2021, 1, static_cast<int>(n.RecNo - 29)));
        b.FileName(Ref(n.Parent), LastName(n.Path));
        if (link) b.FileName(Ref(n.LinkParent), LastName(n.LinkPath));
        // The runs of records 31, 34 and 36 get 810, 840 and 860 as their second number, far
        // enough apart for lengths of 1 to 3 clusters.
        if (!n.Folder && n.Clusters > 0) b.NonResidentData(n.Size, {{n.Clusters, 500 + static_cast<int64_t>(n.RecNo) * 10}});
        if (!n.Folder && n.Clusters == 0) b.ResidentData(static_cast<uint32_t>(n.Size));
        mft.Put(n.RecNo, b.Build());
    }
    return mft;
}

// The result has its totals but is not sorted; a caller that marks removals must sort it first. It
// is null when the dump could not be opened.
std::unique_ptr<TNTFS_FILES> Totalled(const std::set<std::string>& removed = {}) {
    auto s = ScanRecords(Tree(removed));
    if (s) s->CalculateDirSizes(false);
    return s;
}

// A value-initialised TValues is all zeros, which is what a removed folder is compared with.
struct TValues {
    int32_t ThisFiles, ThisDirs, SubFiles, SubDirs;
    uint64_t ThisSize, ThisAlloc, SubSize, SubAlloc, FileSize, AllocSize;
    bool operator==(const TValues&) const = default;
};

TValues ValuesOf(const TMFT_RECORD& r) {
    // The values are matched to the fields by position, so this order must follow the declaration;
    // two swapped counts would still compile.
    return {r.ThisFolderNumFiles, r.ThisFolderNumDirs, r.SubFoldersNumFiles, r.SubFoldersNumDirs,
            r.ThisFolderTotSize,  r.ThisFolderTotSizeAlloc, r.SubFoldersTotSize, r.SubFoldersTotSizeAlloc,
            r.FileSize, r.AllocSize};
}

std::ostream& operator<<(std::ostream& o, const TValues& v) {
    return o << "files " << v.ThisFiles << "/" << v.SubFiles << ", dirs " << v.ThisDirs << "/" << v.SubDirs
             << ", size " << v.ThisSize << "/" << v.SubSize << ", alloc " << v.ThisAlloc << "/" << v.SubAlloc
             << ", own " << v.FileSize << "/" << v.AllocSize;
}

// The index holds only for the list's present order, so it must be looked up after sorting. A miss
// returns the list's size, an index that MarkRemoved refuses.
size_t PositionOf(const TNTFS_FILES& s, const std::string& path) {
    const auto& list = s.FileList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && PathOf(s, list[i]) == path) return i;
    ADD_FAILURE() << "no entry " << path;
    return list.size();
}

TEST(MarkRemoved, RecountEqualsWholeRecountAndFreshScanWithoutTheItems) {
    struct TCase {
        const char* What;
        std::vector<std::string> Removed;  // in the order they are marked
    };
    const TCase cases[] = {
        {"file in the root", {"g"}},
        {"file three levels down", {"A\\B\\D\\f4"}},
        {"empty folder", {"A\\C"}},
        {"folder with a file", {"A\\B\\D"}},
        {"hard link that does not count its allocation", {"A\\B\\f3-link"}},
        {"a file, then the folder holding it", {"A\\B\\D\\f4", "A\\B"}},
        {"a folder, then a file inside it again", {"A\\B", "A\\B\\f2"}},
        {"files and then their common folder", {"A\\f1", "g", "A"}},
        {"the same folder twice", {"A", "A"}},
    };
    // Each case starts from a new scan. Marking something already marked, such as A twice, is
    // still expected to return true.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = Totalled();
        ASSERT_TRUE(s);
        s->SortTreeSizeOrder();
        for (const std::string& path : c.Removed)
            EXPECT_TRUE(s->Table().MarkRemoved(PositionOf(*s, "C:\\" + path)));
        // One recount follows all the marks of a case, so removals that share ancestors, or lie
        // inside each other, must not be subtracted twice.
        s->Table().RecountRemoved();

        // The values are copied out because CalculateDirSizes(true) counts again over the same
        // records. Comparing by index relies on that call leaving the list's order as it was.
        std::vector<TValues> recounted;
        std::vector<double> times;
        for (const TMFT_RECORD* r : s->FileList())
            if (r) {
                recounted.push_back(ValuesOf(*r));
                times.push_back(r->ModifiedDate);
            }
        s->CalculateDirSizes(true);
        size_t i = 0;
        for (const TMFT_RECORD* r : s->FileList()) {
            if (!r) continue;
            EXPECT_EQ(recounted[i], ValuesOf(*r)) << "against a whole recount: " << PathOf(*s, r);
            EXPECT_EQ(times[i], r->ModifiedDate) << PathOf(*s, r);
            ++i;
        }

        // The set drops repeats and the marking order, neither of which matters to records that
        // are simply not on disk.
        const auto fresh = Totalled(std::set<std::string>(c.Removed.begin(), c.Removed.end()));
        ASSERT_TRUE(fresh);
        size_t kept = 0;
        for (const TMFT_RECORD* r : s->FileList()) {
            if (!r) continue;
            const std::string path = PathOf(*s, r);
            // A removed entry stays in the list with its flag set and its path still readable, but
            // the fresh scan must not have that path.
            if (r->Deleted) {
                EXPECT_EQ(CountPath(*fresh, path), 0u) << path;
                if (r->IsFolder()) {
                    EXPECT_EQ(ValuesOf(*r), TValues{}) << path;
                }
                continue;
            }
            ++kept;
            if (const TMFT_RECORD* f = Find(*fresh, path)) {
                EXPECT_EQ(ValuesOf(*r), ValuesOf(*f)) << "against a fresh scan: " << path;
            }
        }
        // Each kept path was found exactly once in the fresh scan; equal counts add that the fresh
        // scan holds nothing more.
        EXPECT_EQ(kept, LiveEntries(fresh->FileList()));
    }
}

TEST(MarkRemoved, MarksTheWholeSubtreeOnlyOnceTheTableIsCountedAndInTreeOrder) {
    auto uncounted = ScanRecords(Tree());
    ASSERT_TRUE(uncounted);
    uncounted->SortTreeSizeOrder();
    EXPECT_FALSE(uncounted->Table().MarkRemoved(PositionOf(*uncounted, "C:\\A\\B"))) << "no totals to take it from";
    auto s = Totalled();
    ASSERT_TRUE(s);
    // This index belongs to the unsorted list. After the sort the position is looked up again, as
    // the folder may have moved.
    const size_t b = PositionOf(*s, "C:\\A\\B");
    EXPECT_FALSE(s->Table().MarkRemoved(b)) << "before the sort a subtree is not one range";
    // A refused call must leave the entry unmarked.
    EXPECT_FALSE(Find(*s, "C:\\A\\B")->Deleted);
    s->SortTreeSizeOrder();
    EXPECT_FALSE(s->Table().MarkRemoved(s->FileList().size()));
    ASSERT_TRUE(s->Table().MarkRemoved(PositionOf(*s, "C:\\A\\B")));
    std::set<std::string> marked;
    for (const TMFT_RECORD* r : s->FileList())
        if (r && r->Deleted) marked.insert(PathOf(*s, r));
    // The link inside A\B is marked but C:\f3, the other name of the same file, is not: removal
    // goes by name and place, not by record.
    EXPECT_EQ(marked, (std::set<std::string>{"C:\\A\\B", "C:\\A\\B\\f2", "C:\\A\\B\\f3-link", "C:\\A\\B\\D",
                                             "C:\\A\\B\\D\\f4"}));
}

// With the root marked, no live entry is left to count, so even the topmost folder must come down
// to zeros.
TEST(MarkRemoved, RemovingTheRootEmptiesEveryTotal) {
    auto s = Totalled();
    ASSERT_TRUE(s);
    s->SortTreeSizeOrder();
    ASSERT_TRUE(s->Table().MarkRemoved(PositionOf(*s, "C:\\")));
    s->Table().RecountRemoved();
    for (const TMFT_RECORD* r : s->FileList()) {
        if (!r) continue;
        EXPECT_TRUE(r->Deleted) << PathOf(*s, r);
        if (r->IsFolder()) {
            EXPECT_EQ(ValuesOf(*r), TValues{}) << PathOf(*s, r);
        }
    }
}

}  // namespace
}  // namespace dorvale::test
