// Finding entries by parent and exact name: every entry of a scanned table is found through
// its own parent and name, names differing only in case stay apart, and unknown names miss.
#include <gtest/gtest.h>

#include "child_name_index.h"
#include "scan_support.h"

namespace dorvale::test {
namespace {

// C:\d\foo, C:\d\Foo, C:\e\foo, C:\e\e (a folder named like its parent), C:\e\e\foo, and
// C:\d\link, a second name of C:\e\foo.
TMftImage Tree() {
    struct TNode {
        uint64_t RecNo, Parent;
        std::u16string Name;
        bool Folder;
        uint64_t LinkParent = 0;
        std::u16string LinkName = {};
    };
    const TNode nodes[] = {
        {30, 5, u"d", true},      {31, 30, u"foo", false}, {32, 30, u"Foo", false},
        {33, 5, u"e", true},      {34, 33, u"foo", false, 30, u"link"},
        {35, 33, u"e", true},     {36, 35, u"foo", false},
    };
    TMftImage mft;
    mft.Reserve(37);
    for (const TNode& n : nodes) {
        TRecordBuilder b;
        if (n.Folder) b.Folder();
        b.LinkCount(n.LinkParent ? 2 : 1).StandardInfo(Ticks(2022, 3, 1));
        b.FileName(Ref(n.Parent), n.Name);
        if (n.LinkParent) b.FileName(Ref(n.LinkParent), n.LinkName);
        if (!n.Folder) b.ResidentData(10);
        mft.Put(n.RecNo, b.Build());
    }
    return mft;
}

// The tree scanned, in tree order, with its index built.
class ChildNameIndex : public ::testing::Test {
protected:
    void SetUp() override {
        s = ScanRecords(Tree());
        ASSERT_TRUE(s);
        s->CalculateDirSizes(false);
        s->SortTreeSizeOrder();
        index.Build(s->Table());
    }

    std::unique_ptr<TNTFS_FILES> s;
    TChildNameIndex index;
};

TEST_F(ChildNameIndex, FindsEveryEntryByParentAndExactName) {
    const auto& list = s->FileList();
    size_t checked = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const TMFT_RECORD* r = list[i];
        if (!r || r == s->Root() || !r->ParentMFTRec) continue;
        EXPECT_EQ(static_cast<int64_t>(i), index.Find(s->Table(), r->ParentMFTRec, {r->Filename, r->FilenameLen}))
            << PathOf(*s, r);
        ++checked;
    }
    EXPECT_GE(checked, 8u);
}

TEST_F(ChildNameIndex, NamesCompareExactlyAndUnderTheirOwnParent) {
    const TMFT_RECORD* d = Find(*s, "C:\\d");
    const TMFT_RECORD* e = Find(*s, "C:\\e");
    const TMFT_RECORD* ee = Find(*s, "C:\\e\\e");
    struct TCase {
        const TMFT_RECORD* Parent;
        std::u16string Name;
        const char* Expected;  // null: not found
    };
    const TCase cases[] = {
        {d, u"foo", "C:\\d\\foo"},   {d, u"Foo", "C:\\d\\Foo"},     {d, u"FOO", nullptr},
        {e, u"foo", "C:\\e\\foo"},   {e, u"e", "C:\\e\\e"},          {ee, u"foo", "C:\\e\\e\\foo"},
        {d, u"link", "C:\\d\\link"}, {e, u"link", nullptr},          {s->Root(), u"foo", nullptr},
        {d, u"fo", nullptr},         {d, u"", nullptr},
    };
    for (const TCase& c : cases) {
        const int64_t pos = index.Find(s->Table(), c.Parent, c.Name);
        if (!c.Expected) {
            EXPECT_EQ(-1, pos) << Utf8(c.Name);
            continue;
        }
        ASSERT_GE(pos, 0) << c.Expected;
        EXPECT_EQ(c.Expected, PathOf(*s, s->FileList()[static_cast<size_t>(pos)]));
    }
    index.Clear();
    EXPECT_FALSE(index.Built());
    EXPECT_EQ(-1, index.Find(s->Table(), d, u"foo"));
}

}  // namespace
}  // namespace dorvale::test
