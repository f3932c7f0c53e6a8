// The file list of the largest changes and the size-order index by size on disk, on a small
// table: the order by magnitude, the search by name and by path, the limit, and what is left out.
#include <gtest/gtest.h>

#include <unordered_map>

#include "change_list.h"
#include "size_order.h"
#include "table_builder.h"
#include "upcase.h"

namespace dorvale::test {
namespace {

using TList = std::vector<const TMFT_RECORD*>;

struct ChangeListTest : ::testing::Test {
    void SetUp() override {
        ResetUpcaseTable();
        TMFT_RECORD* logs = Table.Folder(Table.Root(), u"logs");
        TMFT_RECORD* media = Table.Folder(Table.Root(), u"media");
        Log = Table.File(logs, u"app.log", 5000);
        Shrunk = Table.File(media, u"film.mkv", 1000);
        Grown = Table.File(media, u"song.ogg", 2000);
        Tie = Table.File(logs, u"old.log", 100);
        Same = Table.File(media, u"same.ogg", 9000);
        Table.Finish();
        Changes = {{Log, {400}}, {Shrunk, {-3000}}, {Grown, {1500}}, {Tie, {-400}}, {logs, {0}}, {media, {-1500}}};
        Index = std::make_unique<TSizeOrderIndex>(Table.Scan());
    }
    TList List(std::u16string_view text, bool fullPath = false, int32_t max = 0) const {
        return ListLargestChanges(*Index, Changes, TNameMatcher(text), fullPath, max, {});
    }

    TTableBuilder Table;
    std::unique_ptr<TSizeOrderIndex> Index;
    TEntryChanges Changes;
    TMFT_RECORD *Log, *Shrunk, *Grown, *Tie, *Same;
};

// Largest change either way first, growth before an equal shrink; unchanged files and folders
// are not listed.
TEST_F(ChangeListTest, ListsTheChangedFilesLargestChangeFirst) {
    EXPECT_EQ(List(u""), (TList{Shrunk, Grown, Log, Tie}));
    EXPECT_EQ(List(u"", false, 2), (TList{Shrunk, Grown}));
    EXPECT_TRUE(ListLargestChanges(*Index, {}, TNameMatcher(u""), false, 0, {}).empty());
}

TEST_F(ChangeListTest, TheSearchMatchesNamesOrWholePathsAsTheFileList) {
    const struct {
        std::u16string Text;
        bool FullPath;
        TList Want;
    } cases[] = {
        {u"*.log", false, {Log, Tie}},
        {u"OGG", false, {Grown}},
        {u"media", false, {}},
        {u"media", true, {Shrunk, Grown}},
        {u"*\\logs\\*", true, {Log, Tie}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(List(c.Text, c.FullPath), c.Want) << std::string(c.Text.begin(), c.Text.end());
}

// By size on disk a sparse file comes last; by size first.
TEST(SizeOrderByMeasure, ASparseFileRanksLastOnTheDisk) {
    ResetUpcaseTable();
    TTableBuilder t;
    TMFT_RECORD* sparse = t.File(t.Root(), u"disk.img", uint64_t{5} << 30);
    sparse->AllocSize = 0;
    TMFT_RECORD* real = t.File(t.Root(), u"real.bin", 1 << 20);
    t.Finish();
    const TSizeOrderIndex bySize(t.Scan()), onDisk(t.Scan(), TSizeMeasure::Allocation);
    EXPECT_EQ(bySize.Files(), (TList{sparse, real}));
    EXPECT_EQ(onDisk.Files(), (TList{real, sparse}));
}

}  // namespace
}  // namespace dorvale::test
