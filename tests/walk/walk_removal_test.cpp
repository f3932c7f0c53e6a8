// Marking walked entries removed and recounting, against a fresh walk of the same folder after
// the items were really removed.
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "names.h"
#include "walk_tree.h"

namespace dorvale::test {
namespace {

// The defaulted comparison covers all eight members, so one EXPECT_EQ checks every total of a
// record, and TCounts{} stands for all zeros.
struct TCounts {
    int32_t ThisFiles, ThisDirs, SubFiles, SubDirs;
    uint64_t ThisSize, ThisAlloc, SubSize, SubAlloc;
    bool operator==(const TCounts&) const = default;
};

std::ostream& operator<<(std::ostream& o, const TCounts& v) {
    return o << "files " << v.ThisFiles << "/" << v.SubFiles << ", dirs " << v.ThisDirs << "/" << v.SubDirs
             << ", size " << v.ThisSize << "/" << v.SubSize << ", alloc " << v.ThisAlloc << "/" << v.SubAlloc;
}

// Fills TCounts by position, so the order must follow its declaration: neighbours share a type,
// and a swapped pair would still compile.
TCounts CountsOf(const TMFT_RECORD& r) {
    return {r.ThisFolderNumFiles, r.ThisFolderNumDirs, r.SubFoldersNumFiles, r.SubFoldersNumDirs,
            r.ThisFolderTotSize,  r.ThisFolderTotSizeAlloc, r.SubFoldersTotSize, r.SubFoldersTotSizeAlloc};
}

// Totals by path of the entries not marked removed.
std::map<std::u16string, TCounts> Kept(const TNTFS_FILES& s) {
    // Keyed by path because the two walks are separate tables whose records and positions need not
    // correspond. Null slots in the list are skipped.
    std::map<std::u16string, TCounts> out;
    for (const TMFT_RECORD* r : s.FileList())
        if (r && !r->Deleted) out[s.GetFullPath(r)] = CountsOf(*r);
    return out;
}

std::unique_ptr<TNTFS_FILES> Ordered(const std::string& root) {
    auto s = Walk(root);
    s->CalculateDirSizes(false);
    s->SortTreeSizeOrder();
    return s;
}

// The table marks by position, not by pointer, so the record found by path is searched for again
// in the list. A failing ASSERT leaves only this helper, not the calling test.
void MarkRemoved(TNTFS_FILES& s, const std::string& rel) {
    const TMFT_RECORD* target = Find(s, rel);
    ASSERT_NE(target, nullptr) << rel;
    const auto& list = s.FileList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == target) {
            ASSERT_TRUE(s.Table().MarkRemoved(i)) << rel;
        }
}

// Deep(2) is "deep/d/d": the number counts the levels below "deep".
std::string Deep(int levels) {
    std::string rel = "deep";
    for (int i = 0; i < levels; ++i) rel += "/d";
    return rel;
}

TEST(WalkRemoval, RecountEqualsAFreshWalkAfterTheRemoval) {
    TTempTree t;
    t.Dir("a");
    t.Dir("a/b");
    t.File("a/b/one", 5000);
    t.File("a/b/two", 10);
    t.Dir("a/b/empty");
    t.File("a/three", 70000);
    t.File("four", 123);
    // Deeper than the step limit of parent chains: a removal there still reaches the top.
    std::string rel = "deep";
    t.Dir(rel);
    for (int i = 0; i < 300; ++i) {
        rel += "/d";
        t.Dir(rel);
        // After step i the path equals Deep(i + 1), so the files lie in Deep(1), Deep(51),
        // Deep(101), Deep(151), Deep(201) and Deep(251). The one removed below, in Deep(151), has
        // 4096 + 150 = 4246 bytes.
        if (i % 50 == 0) t.File(rel + "/f", 4096 + static_cast<size_t>(i));
    }
    // Allocated sizes are compared between two walks, so they must have settled before each of
    // them.
    t.Sync();

    auto s = Ordered(t.Path());
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    // The removals overlap on purpose: "a/b/one" lies in "a/b", and both the file in Deep(151) and
    // the folder Deep(281) lie under Deep(120). An entry marked before its ancestor must not be
    // taken off the upper totals twice.
    const std::vector<std::string> removed = {"a/b/one", "a/b", "four", Deep(151) + "/f", Deep(281), Deep(120)};
    for (const std::string& r : removed) MarkRemoved(*s, r);
    s->Table().RecountRemoved();

    ASSERT_EQ(::unlink(t.At("a/b/one").c_str()), 0);
    RemoveTree(t.At("a/b"));
    ASSERT_EQ(::unlink(t.At("four").c_str()), 0);
    ASSERT_EQ(::unlink(t.At(Deep(151) + "/f").c_str()), 0);
    // Deep(281) went into the list of marks but needs no removal of its own here, since it
    // disappears with Deep(120).
    RemoveTree(t.At(Deep(120)));
    t.Sync();
    auto fresh = Ordered(t.Path());
    ASSERT_FALSE(fresh->WasError) << fresh->ErrorMEssage;

    const auto kept = Kept(*s);
    const auto expected = Kept(*fresh);
    // Equal sizes, together with every expected path being found, prove that both maps hold the
    // same paths, so looping over one of them is enough.
    EXPECT_EQ(kept.size(), expected.size());
    for (const auto& [path, counts] : expected) {
        const auto it = kept.find(path);
        ASSERT_NE(it, kept.end());
        EXPECT_EQ(it->second, counts);
    }
    // A marked record stays in the list and Find ignores the mark, so its totals can still be
    // read; they must be zero.
    const TMFT_RECORD* gone = Find(*s, Deep(120));
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->Deleted);
    EXPECT_EQ(CountsOf(*gone), TCounts{});
}

// Files removed one by one from the bottom of a deep chain up, as a recursive removal reports
// them, then a folder above them: the recount equals a whole recount.
TEST(WalkRemoval, ManyRemovalsAlongADeepChainRecountAsAWhole) {
    // Each level adds two bytes to the path. Under /tmp the deepest file's path has about 4030
    // bytes, close to Linux's limit of 4096, so a much larger depth would make Dir or File throw.
    constexpr int kDepth = 2000;
    TTempTree t;
    std::string rel = "deep";
    t.Dir(rel);
    for (int i = 1; i <= kDepth; ++i) {
        rel += "/d";
        t.Dir(rel);
        t.File(rel + "/f", static_cast<size_t>(i));
    }
    auto s = Ordered(t.Path());
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    std::map<const TMFT_RECORD*, size_t> position;
    for (size_t i = 0; i < s->FileList().size(); ++i) position[s->FileList()[i]] = i;
    // Goes down record by record, so that chain[i] is the folder i levels below "deep"; looking
    // each one up by path would start from the root every time.
    std::vector<const TMFT_RECORD*> chain{Find(*s, "deep")};
    for (int i = 1; i <= kDepth; ++i)
        for (const TMFT_RECORD* c : ChildrenOf(*s, chain.back()))
            if (c->IsFolder()) {
                chain.push_back(c);
                break;
            }
    ASSERT_EQ(chain.size(), size_t{kDepth} + 1);
    // Marks the files of levels 2000 down to 1001. The folders marked next, at levels 1500 and
    // 500, lie above many of them, so marks nest inside marks.
    for (int i = kDepth; i > kDepth / 2; --i)
        for (const TMFT_RECORD* c : ChildrenOf(*s, chain[static_cast<size_t>(i)]))
            if (!c->IsFolder()) {
                ASSERT_TRUE(s->Table().MarkRemoved(position[c]));
            }
    ASSERT_TRUE(s->Table().MarkRemoved(position[chain[kDepth * 3 / 4]]));
    ASSERT_TRUE(s->Table().MarkRemoved(position[chain[kDepth / 4]]));
    s->Table().RecountRemoved();
    // Copied by value, because the whole recount below writes its totals into the same records.
    std::vector<TCounts> recounted;
    for (const TMFT_RECORD* r : s->FileList())
        if (r) recounted.push_back(CountsOf(*r));
    s->CalculateDirSizes(true);
    size_t i = 0;
    for (const TMFT_RECORD* r : s->FileList()) {
        if (!r) continue;
        // The index advances only for non-null records, just as the copies were collected. A
        // failure prints the path's length, as the path itself may have thousands of characters.
        EXPECT_EQ(recounted[i++], CountsOf(*r)) << Utf16ToBytes(s->GetFullPath(r)).size();
    }
}

}  // namespace
}  // namespace dorvale::test
