// The orderings of the table, and SortTreeSizeOrder against CompareTreeSizeOrder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "scan_support.h"

namespace dorvale::test {
namespace {

using Cmp = int32_t (*)(const TMFT_RECORD*, const TMFT_RECORD*);

// StandardInfo is added before FileName because the builder writes attributes in call order. A
// folder gets no data attribute, so its size can come from what lies below it.
TRecordBuilder Folder(uint64_t parent, std::u16string_view name) {
    TRecordBuilder b;
    b.Folder().StandardInfo(1).FileName(Ref(parent), name);
    return b;
}

// Sizes below 600 stay resident, where the bytes must fit inside the record or Build throws.
// Larger ones get a single run starting at cluster 100 whose length is the size rounded up to
// clusters: 1000 bytes give 1 cluster, 5000 give 2.
TRecordBuilder File(uint64_t parent, std::u16string_view name, uint64_t size) {
    TRecordBuilder b;
    b.StandardInfo(1).FileName(Ref(parent), name);
    if (size < 600) b.ResidentData(static_cast<uint32_t>(size));
    else b.NonResidentData(size, {{(size + 4095) / 4096, 100}});
    return b;
}

// C:\Big (1000: x), C:\big2 (1000: y), C:\small (10: s), files z.txt and a.txt (5000), m.txt (1).
std::unique_ptr<TNTFS_FILES> ShapedTree() {
    // Record numbers run against the expected order (small before big2 before Big, z.txt before
    // a.txt), so a sort that leaves the list as it was entered cannot pass.
    TMftImage mft;
    mft.Put(30, Folder(5, u"small").Build());
    mft.Put(31, Folder(5, u"big2").Build());
    mft.Put(32, Folder(5, u"Big").Build());
    mft.Put(33, File(30, u"s", 10).Build());
    mft.Put(34, File(31, u"y", 1000).Build());
    mft.Put(35, File(32, u"x", 1000).Build());
    mft.Put(36, File(5, u"z.txt", 5000).Build());
    mft.Put(37, File(5, u"m.txt", 1).Build());
    mft.Put(38, File(5, u"a.txt", 5000).Build());
    auto s = ScanRecords(mft);
    // The size orders compare folder totals, so these are computed before a test sorts or
    // compares. A failed scan is handed on as null, which the tests assert against.
    if (s) s->CalculateDirSizes(false);
    return s;
}

TEST(Orderings, SortTreeSizeOrderOfAShapedTree) {
    auto s = ShapedTree();
    ASSERT_TRUE(s);
    s->SortTreeSizeOrder();
    std::vector<std::string> user;
    // Leaves out empty slots and the system records below 30, but keeps the root, record 5.
    for (const TMFT_RECORD* r : s->FileList())
        if (r && (r->RecNo >= 30 || r->RecNo == 5)) user.push_back(PathOf(*s, r));
    // Folders precede files even when smaller: small holds 10 bytes yet comes before a.txt with
    // 5000. Big and big2 tie at 1000, and a.txt and z.txt at 5000, so the name decides. Each
    // folder is followed at once by its contents.
    const std::vector<std::string> expected = {
        "C:\\",         "C:\\Big",   "C:\\Big\\x", "C:\\big2", "C:\\big2\\y", "C:\\small",
        "C:\\small\\s", "C:\\a.txt", "C:\\z.txt",  "C:\\m.txt",
    };
    EXPECT_EQ(user, expected);
}

TEST(Orderings, ComparersOnPairs) {
    auto s = ShapedTree();
    ASSERT_TRUE(s);
    auto at = [&](const char* p) { return Find(*s, p); };
    // Entries in different folders are ranked by the ancestors that are siblings: Big\x against
    // a.txt is decided by Big against a.txt. A folder comes before its own contents, hence 1 for
    // Big\x against Big.
    const struct {
        Cmp Compare;
        const char* Name;
        const char* A;
        const char* B;
        int Sign;
    } cases[] = {
        {TNTFS_FILES::CompareTreeOrder, "tree", "C:\\", "C:\\Big\\x", -1},
        {TNTFS_FILES::CompareTreeOrder, "tree", "C:\\Big\\x", "C:\\Big", 1},
        {TNTFS_FILES::CompareTreeOrder, "tree", "C:\\small", "C:\\a.txt", -1},
        {TNTFS_FILES::CompareTreeOrder, "tree", "C:\\Big\\x", "C:\\a.txt", -1},
        {TNTFS_FILES::CompareTreeOrder, "tree", "C:\\small\\s", "C:\\Big\\x", 1},
        {TNTFS_FILES::CompareTreeOrder, "tree", "C:\\z.txt", "C:\\m.txt", 1},
        {TNTFS_FILES::CompareTreeSizeOrder, "tree size", "C:\\small", "C:\\big2", 1},
        {TNTFS_FILES::CompareTreeSizeOrder, "tree size", "C:\\big2\\y", "C:\\Big", 1},
        {TNTFS_FILES::CompareTreeSizeOrder, "tree size", "C:\\m.txt", "C:\\small\\s", 1},
        {TNTFS_FILES::CompareTreeSizeOrder, "tree size", "C:\\z.txt", "C:\\m.txt", -1},
        {TNTFS_FILES::CompareTreeSizeOrder, "tree size", "C:\\a.txt", "C:\\z.txt", -1},
        {TNTFS_FILES::CompareSizeDesc, "size", "C:\\m.txt", "C:\\a.txt", 1},
        {TNTFS_FILES::CompareSizeDesc, "size", "C:\\z.txt", "C:\\a.txt", 1},
        {TNTFS_FILES::CompareSizeDesc, "size", "C:\\Big\\x", "C:\\big2\\y", -1},
    };
    for (const auto& c : cases) {
        const int32_t v = c.Compare(at(c.A), at(c.B));
        // Reduces the result to -1, 0 or 1, since just the sign of a comparer matters: -7 becomes
        // 0 - 1 = -1.
        EXPECT_EQ((v > 0) - (v < 0), c.Sign) << c.Name << ": " << c.A << " vs " << c.B;
    }
    // The list can hold null slots, so a comparer must accept null on either side. Null ranks
    // after a record and equal to another null, which gathers empty slots at the end.
    for (Cmp compare : {TNTFS_FILES::CompareTreeOrder, TNTFS_FILES::CompareTreeSizeOrder, TNTFS_FILES::CompareSizeDesc}) {
        EXPECT_EQ(compare(nullptr, nullptr), 0);
        EXPECT_GT(compare(nullptr, at("C:\\")), 0);
        EXPECT_LT(compare(at("C:\\m.txt"), nullptr), 0);
    }
}

struct TRandomTree {
    TMftImage Mft;
    size_t Orphans = 0;
};

// Folders and files under random parents, numbered in random order (so parents often come
// after their children), some hard links, some folders whose parent never appears; sizes
// and name cases drawn from small sets so that ties need the later keys.
TRandomTree RandomTree(uint32_t seed, size_t count, bool uniqueNames) {
    // The seed fixes the sequence, so the seed printed by a failing test is enough to rebuild its
    // tree with the same standard library.
    std::mt19937 rng(seed);
    std::vector<uint64_t> numbers(count);
    for (size_t i = 0; i < count; ++i) numbers[i] = 30 + i;
    std::shuffle(numbers.begin(), numbers.end(), rng);
    std::vector<uint64_t> folders = {5};
    TRandomTree t;
    const uint64_t sizes[] = {0, 1, 10, 100, 1000, 5000};
    for (size_t i = 0; i < count; ++i) {
        const uint64_t n = numbers[i];
        // Parents come from the root and folders made in earlier rounds, so no folder can end up
        // below itself, whatever its record number.
        uint64_t parent = folders[rng() % folders.size()];
        std::u16string name = uniqueNames ? u"n" : u"dup";
        if (uniqueNames)
            for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
        // With unique names, round 17 yields n17 or N17, distinct even when case is ignored.
        // Otherwise the name is dup or Nup, so siblings often collide.
        if (rng() % 2) name[0] = u'N';
        // Values 0 to 2 make a folder, 3 to 8 a file with one name, and 9 a file with two names.
        const unsigned kind = rng() % 10;
        if (kind < 3) {
            if (rng() % 25 == 0) {
                // Real numbers end at 29 + count, which is 249 for 220 entries, so 10000 + i stays
                // out of reach as long as count is below 9970.
                parent = 10000 + i;  // never present
                ++t.Orphans;
            }
            t.Mft.Put(n, Folder(parent, name).Build());
            folders.push_back(n);
        } else {
            TRecordBuilder b = File(parent, name, sizes[rng() % 6]);
            if (kind == 9) {
                std::u16string link = name + u"-link";
                // Starts afresh because File has already appended the data attribute, and a second
                // name added now would land behind it. The suffix keeps the two names apart even
                // if both fall in the same folder.
                b = TRecordBuilder();
                b.StandardInfo(1).FileName(Ref(parent), name)
                    .FileName(Ref(folders[rng() % folders.size()]), link).ResidentData(7);
            }
            t.Mft.Put(n, b.Build());
        }
    }
    return t;
}

// Counts pointers instead of collecting them in a set, so a sort that drops one entry and repeats
// another is caught. Null slots are counted under the null key.
std::map<const TMFT_RECORD*, int> Multiset(const std::vector<TMFT_RECORD*>& list) {
    std::map<const TMFT_RECORD*, int> m;
    for (const TMFT_RECORD* r : list) ++m[r];
    return m;
}

TEST(Orderings, SortTreeSizeOrderGivesTheComparersOrderOnRandomTrees) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        TRandomTree t = RandomTree(seed, 220, true);
        auto s = ScanRecords(t.Mft);
        ASSERT_TRUE(s);
        s->CalculateDirSizes(false);
        const auto before = Multiset(s->FileList());
        s->SortTreeSizeOrder();
        const std::vector<TMFT_RECORD*>& list = s->FileList();
        EXPECT_EQ(Multiset(list), before) << "seed " << seed;
        const size_t live = LiveEntries(list);
        for (size_t i = live; i < list.size(); ++i) EXPECT_EQ(list[i], nullptr) << "empty slots go last";
        // Checks each pair, not just neighbours, so a comparer that is not transitive shows up:
        // 200 live entries give 19,900 pairs. Strictly less than 0 is right because unique names
        // leave no ties.
        for (size_t i = 0; i < live; ++i)
            for (size_t j = i + 1; j < live; ++j)
                ASSERT_LT(TNTFS_FILES::CompareTreeSizeOrder(list[i], list[j]), 0)
                    << "seed " << seed << ": " << PathOf(*s, list[i]) << " before " << PathOf(*s, list[j]);
    }
}

// Siblings may share both name and size here, so the comparer cannot settle each pair. The test
// checks the shape of the list instead of the exact order.
TEST(Orderings, TiesStillGiveADepthFirstOrder) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        auto s = ScanRecords(RandomTree(seed, 200, false).Mft);
        ASSERT_TRUE(s);
        s->CalculateDirSizes(false);
        s->SortTreeSizeOrder();
        std::vector<const TMFT_RECORD*> list;
        for (const TMFT_RECORD* r : s->FileList())
            if (r) list.push_back(r);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front()->RecNo, 5u);
        for (size_t i = 1; i < list.size(); ++i) {
            // Each entry's parent is the entry before it or one of that entry's ancestors.
            bool found = false;
            // After Big\x, the entry big2 passes: the walk goes x, Big, root, and root is its
            // parent. In the order Big, big2, Big\x the last would fail, since Big is neither big2
            // nor above it.
            for (const TMFT_RECORD* a = list[i - 1]; a && !found; a = a->ParentMFTRec) found = a == list[i]->ParentMFTRec;
            ASSERT_TRUE(found) << "seed " << seed << " at " << PathOf(*s, list[i]);
        }
    }
}

}  // namespace
}  // namespace dorvale::test
