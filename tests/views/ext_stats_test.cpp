// Extension statistics: what the key of a name is, and how files are totalled and ranked.
#include <gtest/gtest.h>

#include <string>

#include "ext_stats.h"
#include "table_builder.h"

namespace dorvale::test {
namespace {

// Checks how a file name is reduced to its extension key and how TExtSizes totals files under
// those keys. The tests that total files put them into a table, call Finish, and pass the file
// list to Build. Entries then holds one row per key, largest total first, while Top12 and RankOf
// give the leading twelve as slots and as positions. A sliced count on several threads is compared
// with a one-thread count of the same list.
TEST(ExtStats, KeysRunFromTheLastDotUpToFifteenUnits) {
    const struct {
        std::u16string Name;
        std::u16string Key;
    } cases[] = {
        {u"a.TXT", u".txt"},
        {u"archive.tar.gz", u".gz"},
        {u".bashrc", u".bashrc"},
        {u"file.", u"."},
        {u"c", u""},
        {u"x.0123456789abcd", u".0123456789abcd"},  // 15 units
        {u"x.0123456789abcde", u""},                 // 16 units
        {u"R\u00C9SUM\u00C9.\u00C4B", u".\u00C4b"},  // only A-Z are lowered
    };
    // The name is narrowed unit by unit only for the failure message, so a non-ASCII letter may
    // print oddly without touching the comparison.
    for (const auto& c : cases) EXPECT_EQ(ExtensionKey(c.Name), c.Key) << std::string(c.Name.begin(), c.Name.end());
}

TEST(ExtStats, FilesAreTotalledByKeyLargestFirstAndFoldersNeverCount) {
    TTableBuilder table;
    // The folder name has a dot in it, so a counted folder would show up as a fifth key, .d.
    TMFT_RECORD* docs = table.Folder(table.Root(), u"docs.d");
    table.File(docs, u"a.TXT", 10);
    table.File(docs, u"b.txt", 20);
    table.File(table.Root(), u"c", 25);
    table.File(table.Root(), u"d.iso", 30);
    table.File(table.Root(), u"e.bin", 30);
    table.Finish();
    TExtSizes stats;
    EXPECT_FALSE(stats.Built());
    // The slots are filled with stars even before Build, so a reader can index them at any time.
    EXPECT_EQ(stats.Top12()[0], u"*");
    stats.Build(table.Scan().FileList());
    // Stops here on a wrong count, because the loop below indexes four entries.
    ASSERT_EQ(stats.Entries().size(), 4u);
    // Three keys tie at 30 and come out in key order; .txt gets there as 10 + 20 from a.TXT and
    // b.txt, whose keys fold to one.
    const TExtSizeEntry expected[] = {{u".bin", 30, 1}, {u".iso", 30, 1}, {u".txt", 30, 2}, {u"", 25, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stats.Entries()[i].Key, expected[i].Key) << i;
        EXPECT_EQ(stats.Entries()[i].TotalSize, expected[i].TotalSize) << i;
        EXPECT_EQ(stats.Entries()[i].FileCount, expected[i].FileCount) << i;
    }
    // An empty string in a slot is the real key of files without an extension, while a star marks
    // a slot no key has taken.
    EXPECT_EQ(stats.Top12()[3], u"");
    EXPECT_EQ(stats.Top12()[4], u"*");
    EXPECT_EQ(stats.Top12()[11], u"*");
    EXPECT_EQ(stats.RankOf(u".txt"), 2);
    EXPECT_EQ(stats.RankOf(u""), 3);
    EXPECT_EQ(stats.RankOf(u".doc"), -1);
    // The star is a filler and not a key, so it has no rank although slots 4 to 11 hold it.
    EXPECT_EQ(stats.RankOf(u"*"), -1);
}

TEST(ExtStats, OnlyTwelveKeysRankAndHugeTotalsDoNotWrap) {
    TTableBuilder table;
    for (int i = 0; i < 14; ++i) {
        // Keys run from .ea to .en with sizes 1000 down to 987, so their order by size is their
        // alphabetical order.
        const std::u16string key = u".e" + std::u16string(1, static_cast<char16_t>(u'a' + i));
        table.File(table.Root(), u"f" + key, 1000 - i);
    }
    // Together with huge2.img the sum passes the 64-bit range: plain addition would wrap to 94 and
    // push .img to the bottom, so the total has to stay at UINT64_MAX.
    table.File(table.Root(), u"huge1.img", UINT64_MAX - 5);
    table.File(table.Root(), u"huge2.img", 100);
    table.Finish();
    TExtSizes stats;
    stats.Build(table.Scan().FileList());
    EXPECT_EQ(stats.Entries().front().Key, u".img");
    EXPECT_EQ(stats.Entries().front().TotalSize, UINT64_MAX);
    // .img takes rank 0 and .ea rank 1, which puts .ek on 11, the last rank, and .el just outside.
    EXPECT_EQ(stats.RankOf(u".ek"), 11);
    EXPECT_EQ(stats.RankOf(u".el"), -1);
    stats.Clear();
    EXPECT_FALSE(stats.Built());
    EXPECT_EQ(stats.RankOf(u".img"), -1);
}

TEST(ExtStats, AnEmptyResultGivesNoEntriesAndTwelveStars) {
    TTableBuilder table;
    table.Folder(table.Root(), u"empty");
    table.Finish();
    TExtSizes stats;
    stats.Build(table.Scan().FileList());
    // Built tells whether a count was made, not whether it found anything, so it is true here with
    // no entries.
    EXPECT_TRUE(stats.Built());
    EXPECT_TRUE(stats.Entries().empty());
    for (const std::u16string& key : stats.Top12()) EXPECT_EQ(key, u"*");
}

// More keys than the index starts with, met in turns so that each file needs a lookup.
TEST(ExtStats, ThousandsOfKeysMetInTurnsEachCountEveryFile) {
    constexpr int kKeys = 3000;
    TTableBuilder table;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kKeys; ++i) {
            // The key spells i in base 26, lowest digit first, so no two values of i share one: 0
            // gives aaa, 27 gives bba and 2999 gives jle.
            const std::u16string n = std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                     static_cast<char16_t>(u'a' + i / 26 % 26) + static_cast<char16_t>(u'a' + i / 676);
            table.File(table.Root(), u"f" + std::u16string(1, static_cast<char16_t>(u'0' + round)) + u"." + n,
                       static_cast<uint64_t>(i + 1));
        }
    table.Finish();
    TExtSizes stats;
    stats.Build(table.Scan().FileList());
    ASSERT_EQ(stats.Entries().size(), static_cast<size_t>(kKeys));
    for (const TExtSizeEntry& entry : stats.Entries()) ASSERT_EQ(entry.FileCount, 2u);
    // File i has i + 1 bytes in both rounds, so the totals run from 2 * 3000 for the last key down
    // to 2 * 1 for the first.
    EXPECT_EQ(stats.Entries().front().TotalSize, 2u * kKeys);
    EXPECT_EQ(stats.Entries().back().TotalSize, 2u);
}

// Counted in slices on several threads, the result is the one of a single pass: keys split
// across slices merge, removed files stay out, totals that pass the limit still saturate.
TEST(ExtStats, SlicesCountedApartMergeIntoTheSinglePassResult) {
    TTableBuilder table;
    // .JPG and .jpg fold into one key, so these six endings make five keys, one of them empty.
    const char16_t* const types[] = {u".txt", u".JPG", u"", u".jpg", u".bin", u".7z"};
    for (int d = 0; d < 5; ++d) {
        TMFT_RECORD* folder = table.Folder(table.Root(), u"d" + std::u16string(1, static_cast<char16_t>(u'0' + d)));
        for (int f = 0; f < 40; ++f) {
            // Adding d shifts the endings by one from folder to folder, which spreads each key
            // over the whole list instead of one stretch of it.
            const std::u16string name = u"f" + std::u16string(1, static_cast<char16_t>(u'a' + f % 26)) + types[(f + d) % 6];
            TMFT_RECORD* file = table.File(folder, name, static_cast<uint64_t>(f * 7 + d));
            // Marks files 4, 13, 22 and 31 of each folder as removed, before Finish.
            file->Deleted = f % 9 == 4;
        }
    }
    // With last.img the .img total would wrap to 6. The two files are added far apart, so
    // saturation has to hold when partial totals are merged too.
    table.File(table.Root(), u"first.img", UINT64_MAX - 3);
    TMFT_RECORD* last = table.Folder(table.Root(), u"zz");
    table.File(last, u"last.img", 10);
    table.Finish();
    TExtSizes single;
    single.Build(table.Scan().FileList(), TSizeMeasure::Size, 1);
    ASSERT_EQ(single.Entries().front().TotalSize, UINT64_MAX);
    for (int threads : {2, 3, 7, 64, 0}) {
        TExtSizes sliced;
        sliced.Build(table.Scan().FileList(), TSizeMeasure::Size, threads);
        // Guards the indexing below, since both lists are read up to the length of the single-pass
        // one.
        ASSERT_EQ(sliced.Entries().size(), single.Entries().size()) << threads;
        for (size_t i = 0; i < single.Entries().size(); ++i) {
            EXPECT_EQ(sliced.Entries()[i].Key, single.Entries()[i].Key) << threads << " " << i;
            EXPECT_EQ(sliced.Entries()[i].TotalSize, single.Entries()[i].TotalSize) << threads << " " << i;
            EXPECT_EQ(sliced.Entries()[i].FileCount, single.Entries()[i].FileCount) << threads << " " << i;
        }
        EXPECT_EQ(sliced.Top12(), single.Top12()) << threads;
    }
}

}  // namespace
}  // namespace dorvale::test
