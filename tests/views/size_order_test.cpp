// The file list's size-order index: largest first, and equal sizes exactly in the order of the
// engine's CompareSizeDesc, whose tie-break walks ancestors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "size_order.h"
#include "table_builder.h"
#include "upcase.h"

namespace dorvale::test {
namespace {

std::vector<const TMFT_RECORD*> EngineOrder(const TNTFS_FILES& scan) {
    std::vector<const TMFT_RECORD*> files;
    for (const TMFT_RECORD* r : scan.FileList())
        if (r && !r->IsFolder()) files.push_back(r);
    std::stable_sort(files.begin(), files.end(), [](const TMFT_RECORD* a, const TMFT_RECORD* b) {
        return TNTFS_FILES::CompareSizeDesc(a, b) < 0;
    });
    return files;
}

TEST(SizeOrderIndex, TiesFollowTreeOrderNotTableOrder) {
    ResetUpcaseTable();
    TTableBuilder t;
    // The table orders "zz" (larger subtree) before "aa"; the tie-break orders by name.
    TMFT_RECORD* zz = t.Folder(t.Root(), u"zz");
    TMFT_RECORD* aa = t.Folder(t.Root(), u"aa");
    t.File(zz, u"big.bin", 9000);
    for (TMFT_RECORD* folder : {zz, aa}) {
        t.File(folder, u"empty-b", 0);
        t.File(folder, u"EMPTY-a", 0);
        t.File(folder, u"same", 10);
    }
    TMFT_RECORD* deep = aa;
    for (int level = 0; level < 40; ++level) deep = t.Folder(deep, u"d" + std::u16string(1, char16_t(u'a' + level % 26)));
    t.File(deep, u"0", 0);
    t.File(deep, u"ten", 10);
    t.File(t.Root(), u"rootfile", 0);
    t.File(t.Root(), u"Rootfile2", 10);
    const TNTFS_FILES& scan = t.Finish();

    const TSizeOrderIndex index(scan);
    EXPECT_EQ(index.Files(), EngineOrder(scan));
    EXPECT_EQ(index.At(0)->FileSize, 9000u);
    std::u16string path;
    for (size_t i = 0; i < index.Size(); ++i) {
        index.FullPath(i, path);
        EXPECT_EQ(path, scan.GetFullPath(index.At(i)));
    }
}

TEST(SizeOrderIndex, ManyEmptyFilesInManyFolders) {
    ResetUpcaseTable();
    TTableBuilder t;
    for (int f = 0; f < 30; ++f) {
        TMFT_RECORD* folder = t.Folder(t.Root(), u"f" + std::u16string(1, char16_t(u'A' + (f * 7) % 26)) + char16_t(u'0' + f % 10));
        for (int k = 0; k < 40; ++k) t.File(folder, u"n" + std::u16string(1, char16_t(u'a' + (k * 11) % 26)), uint64_t(k % 3));
    }
    const TNTFS_FILES& scan = t.Finish();
    EXPECT_EQ(TSizeOrderIndex(scan).Files(), EngineOrder(scan));
}

TEST(SizeOrderIndex, FoldersAndEmptySlotsLeftOut) {
    ResetUpcaseTable();
    TTableBuilder t;
    t.Folder(t.Root(), u"only-folders");
    EXPECT_EQ(TSizeOrderIndex(t.Finish()).Size(), 0u);
    EXPECT_TRUE(TreeOrderRanks({}).empty());
    EXPECT_EQ(TreeOrderRanks({nullptr, nullptr}), (std::vector<uint32_t>{0, 1}));
}

}  // namespace
}  // namespace dorvale::test

namespace dorvale::test {
namespace {

// A damaged table where a file is another entry's parent: paths still come out as the engine's.
TEST(SizeOrderIndex, PathsOfAFileUnderAFileAreTheEngines) {
    ResetUpcaseTable();
    TTableBuilder t;
    TMFT_RECORD* folder = t.Folder(t.Root(), u"f");
    TMFT_RECORD* odd = t.File(folder, u"odd", 5);
    TMFT_RECORD* inner = t.File(folder, u"inner", 3);
    t.File(folder, u"plain", 1);
    const TNTFS_FILES& scan = t.Finish();
    inner->ParentMFTRec = odd;
    const TSizeOrderIndex index(scan);
    ASSERT_EQ(index.Size(), 3u);
    ASSERT_NE(std::find(index.Files().begin(), index.Files().end(), inner), index.Files().end());
    ASSERT_NE(std::find(index.Files().begin(), index.Files().end(), odd), index.Files().end());
    std::u16string path;
    for (size_t i = 0; i < index.Size(); ++i) {
        index.FullPath(i, path);
        EXPECT_EQ(path, scan.GetFullPath(index.At(i)));
    }
}

// Paths longer than the index keeps whole, below a chain, and on a parent cycle: the same
// text as the engine's.
TEST(SizeOrderIndex, PathsOfDeepChainsAndCyclesAreTheEngines) {
    ResetUpcaseTable();
    TTableBuilder t;
    TMFT_RECORD* folder = t.Root();
    const std::u16string name(100, u'n');  // 101 units a level: past 4096 from level 41 on
    for (int level = 1; level <= 120; ++level) {
        folder = t.Folder(folder, name);
        t.File(folder, u"f", static_cast<uint64_t>(level));
    }
    TMFT_RECORD* ping = t.Folder(t.Root(), u"ping");
    TMFT_RECORD* pong = t.Folder(ping, u"pong");
    t.File(pong, u"in-cycle", 7);
    const TNTFS_FILES& scan = t.Finish();
    ping->ParentMFTRec = pong;
    const TSizeOrderIndex index(scan);
    ASSERT_EQ(index.Size(), 121u);
    std::u16string path;
    for (size_t i = 0; i < index.Size(); ++i) {
        index.FullPath(i, path);
        EXPECT_EQ(path, scan.GetFullPath(index.At(i))) << index.At(i)->FileSize;
    }
}

}  // namespace
}  // namespace dorvale::test
