// The file-types table's rows without Qt: shares, colours by rank, the comparer per column,
// the header-click rule and the sort.
#include <gtest/gtest.h>

#include <string>

#include "file_types_rows.h"
#include "table_builder.h"

namespace dorvale::test {
namespace {

// Covers the row logic of the file-types table with plain values, so no application object is
// needed. MakeExtRows turns extension totals into rows with a share and a colour,
// SortStateAfterClick works out the next column and direction, and SortExtRows orders the rows by
// that state. Sorting by type needs the displayed text, which the caller supplies as a function;
// NoText stands in where the text does not matter.
std::u16string NoText(const TExtRow& row) { return row.Ext; }

// Share and colour keep their defaults, so a comparison of two such rows can rest only on
// extension, size and count.
TExtRow Row(std::u16string ext, uint64_t size, uint64_t files) {
    TExtRow row;
    row.Ext = std::move(ext);
    row.TotalSize = size;
    row.FileCount = files;
    return row;
}

std::vector<std::u16string> Keys(const std::vector<TExtRow>& rows) {
    std::vector<std::u16string> keys;
    for (const TExtRow& row : rows) keys.push_back(row.Ext);
    return keys;
}

TEST(FileTypesRows, TheComparerAnswersZeroForEqualValuesInEveryColumn) {
    const TExtRow small = Row(u".a", 10, 5), large = Row(u".b", 20, 1);
    // The texts run against the extensions, .a being "Zip" and .b "ARCHIVE", so the type column
    // can give 1 only by using the text.
    const auto upper = [](const TExtRow& row) { return row.Ext == u".a" ? std::u16string(u"Zip") : u"ARCHIVE"; };
    const struct {
        int Column;
        int SmallVsLarge;
    } cases[] = {
        {kExtColType, 1},  // "Zip" after "ARCHIVE", case folded
        {kExtColSize, -1}, {kExtColPercent, -1}, {kExtColFiles, 1}, {kExtColExtension, -1}, {kExtColSwatch, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(CompareExtRows(small, large, c.Column, upper), c.SmallVsLarge);
        // Swapping the rows must flip the sign and a row must equal itself; a sort with a comparer
        // that breaks this has no defined order.
        EXPECT_EQ(CompareExtRows(large, small, c.Column, upper), -c.SmallVsLarge);
        EXPECT_EQ(CompareExtRows(small, small, c.Column, upper), 0);
    }
    const TExtRow sameText = Row(u".c", 10, 5);
    // Equal texts give 0 even though the extensions differ: the comparer adds no tie-break and
    // leaves ties to the stable sort.
    EXPECT_EQ(CompareExtRows(small, sameText, kExtColType, [](const TExtRow&) { return std::u16string(u"Same"); }), 0);
}

TEST(FileTypesRows, AHeaderClickFlipsItsColumnOrStartsInTheColumnsDirection) {
    const struct {
        TExtSortState Before;
        int Clicked;
        TExtSortState After;
    } cases[] = {
        {{kExtColSize, true}, kExtColSize, {kExtColSize, false}},
        {{kExtColSize, false}, kExtColSize, {kExtColSize, true}},
        {{kExtColSize, true}, kExtColType, {kExtColType, false}},
        {{kExtColSize, true}, kExtColExtension, {kExtColExtension, false}},
        {{kExtColExtension, false}, kExtColExtension, {kExtColExtension, true}},
        {{kExtColType, false}, kExtColPercent, {kExtColPercent, true}},
        {{kExtColType, false}, kExtColFiles, {kExtColFiles, true}},
        {{kExtColType, false}, kExtColSwatch, {kExtColSwatch, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Clicked);
        EXPECT_EQ(SortStateAfterClick(c.Before, c.Clicked), c.After);
    }
}

TEST(FileTypesRows, SortingIsStableAndSortingTwiceByExtensionReverses) {
    std::vector<TExtRow> rows = {Row(u".b", 5, 1), Row(u".a", 5, 2), Row(u".c", 9, 1), Row(u"", 1, 3)};
    SortExtRows(rows, {kExtColExtension, false}, NoText);
    EXPECT_EQ(Keys(rows), (std::vector<std::u16string>{u"", u".a", u".b", u".c"}));
    SortExtRows(rows, {kExtColExtension, true}, NoText);
    EXPECT_EQ(Keys(rows), (std::vector<std::u16string>{u".c", u".b", u".a", u""}));
    // .b and .a tie on size and keep the order the previous sort gave them.
    SortExtRows(rows, {kExtColSize, true}, NoText);
    // Descending order must not be made by reversing an ascending result, as that would also swap
    // .b and .a, which tie at 5.
    EXPECT_EQ(Keys(rows), (std::vector<std::u16string>{u".c", u".b", u".a", u""}));
    SortExtRows(rows, {kExtColFiles, true}, NoText);
    // Counts are 3, 2, 1, 1; .c stays ahead of .b because the sort by size left it there.
    EXPECT_EQ(Keys(rows), (std::vector<std::u16string>{u"", u".a", u".c", u".b"}));
}

TEST(FileTypesRows, SortingByTypeLooksEachTextUpOnce) {
    std::vector<TExtRow> rows = {Row(u".x", 1, 1), Row(u".y", 2, 1), Row(u".z", 3, 1)};
    int lookups = 0;
    const auto text = [&](const TExtRow& row) {
        ++lookups;
        // Mixed case on purpose: by raw code units B would come before a, with case folded the
        // order is a, B, c.
        return row.Ext == u".x" ? std::u16string(u"c") : row.Ext == u".y" ? u"B" : u"a";
    };
    SortExtRows(rows, {kExtColType, false}, text);
    EXPECT_EQ(Keys(rows), (std::vector<std::u16string>{u".z", u".y", u".x"}));
    // One lookup per row means the texts are gathered before sorting. A lookup in each comparison
    // would need at least four for three rows.
    EXPECT_EQ(lookups, 3);
}

TEST(FileTypesRows, RowsCarrySharesOfTheScannedTotalAndTheColoursOfTheTopTwelve) {
    TTableBuilder table;
    // 13 types of falling size: the last one is outside the twelve.
    for (int i = 0; i < 13; ++i) {
        const std::u16string ext = u".t" + std::u16string(1, static_cast<char16_t>(u'a' + i));
        table.File(table.Root(), u"f" + ext, static_cast<uint64_t>(100 - i));
    }
    table.Finish();
    TExtSizes stats;
    stats.Build(table.Scan().FileList());
    // The total is passed in and not summed from the rows, which hold 1222 bytes: the first row's
    // 100 of 1000 makes 10 %.
    const std::vector<TExtRow> rows = MakeExtRows(stats, 1000);
    ASSERT_EQ(rows.size(), 13u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(rows[i].Colour, kDefaultPalette[i]) << i;
    EXPECT_EQ(rows[12].Colour, kOtherTypesColour);
    EXPECT_FLOAT_EQ(rows[0].Percent, 10.0f);
    EXPECT_EQ(rows[1].FileCount, 1u);
    // With a total of zero the share is set to 0 instead of being divided.
    EXPECT_EQ(MakeExtRows(stats, 0)[0].Percent, 0.0f);
}

TEST(FileTypesRows, PaletteValuesKeepRedInTheLowByte) {
    const struct {
        uint32_t ColorRef;
        TRgb Rgb;
    } cases[] = {{0x0C509B, {0x9B, 0x50, 0x0C}}, {0xFA5258, {0x58, 0x52, 0xFA}}, {0x484848, {0x48, 0x48, 0x48}}};
    // For 0x0C509B the low byte 0x9B is red, 0x50 green and the high byte 0x0C blue, the reverse
    // of the usual RRGGBB reading.
    for (const auto& c : cases) EXPECT_EQ(RgbOf(c.ColorRef), c.Rgb) << std::hex << c.ColorRef;
    EXPECT_EQ(kDefaultPalette[0], 0x0C509Bu);
    EXPECT_EQ(kDefaultPalette[11], 0x153F61u);
}

}  // namespace
}  // namespace dorvale::test
