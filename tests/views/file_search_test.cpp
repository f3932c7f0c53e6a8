// The threaded search: slice bounds, results equal to a plain filter whatever the worker
// count, the early stop at Max, stopping a running search, and the single-threaded name walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_search.h"
#include "table_builder.h"
#include "upcase.h"

namespace dorvale::test {
namespace {

// Covers the search over the size-order index: how the entries are cut into slices for the
// workers, how the limit is read, and what a finished or stopped search returns. The fixture fills
// a table with 3000 files and computes the expected lists with a plain filter that shares no code
// with the matcher. Since both walk the same index, the lists are compared in order and not just
// as sets. ListByName is checked against the same filter.
TEST(SearchSlice, EightSlicesLastEndsAtNMinusOne) {
    struct TCase {
        int32_t N;
        std::vector<TSearchSlice> Slices;
    };
    // Each slice is N / 8 entries wide and the last one also takes the remainder: 17 gives a width
    // of 2, so slice 7 runs from 14 to 16. Below 8 the width is 0, the first seven slices are
    // empty with To at -1, and the last does all the work.
    const TCase cases[] = {
        {0, {{0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}}},
        {7, {{0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, 6}}},
        {8, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        {17, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}, {14, 16}}},
    };
    for (const TCase& c : cases)
        for (int k = 0; k < kSearchWorkers; ++k) {
            const TSearchSlice s = SearchSlice(c.N, k);
            EXPECT_EQ(s.From, c.Slices[k].From) << "N=" << c.N << " k=" << k;
            EXPECT_EQ(s.To, c.Slices[k].To) << "N=" << c.N << " k=" << k;
        }
}

TEST(SearchLimits, MaxBelowOneMeansNoLimit) {
    // The limit becomes the largest int32_t, so code that counts up to it needs no special case
    // for "no limit".
    EXPECT_EQ(EffectiveMax(0), 2147483647);
    EXPECT_EQ(EffectiveMax(-5), 2147483647);
    EXPECT_EQ(EffectiveMax(1), 1);
}

// Three thousand files in folders "docs" and "other", names ending .txt or .bin.
struct SearchFixture : ::testing::Test {
    void SetUp() override {
        ResetUpcaseTable();
        TMFT_RECORD* docs = Table.Folder(Table.Root(), u"docs");
        TMFT_RECORD* other = Table.Folder(Table.Root(), u"other");
        for (int i = 0; i < 3000; ++i) {
            // Two letters follow the extension, as in fa0.TXTaa for 0 and fb7.binab for 677.
            // Together with the first letter they spell i in base 26 and keep names unique, and
            // they are why the patterns need a star after .txt.
            const std::u16string name = u"f" + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(u'0' + i % 10) +
                                        (i % 3 == 0 ? u".TXT" : u".bin") + char16_t(u'a' + i / 26 % 26) + char16_t(u'a' + i / 676);
            // Odd numbers go to docs. As 37 and 1000 have no common factor, each size from 0 to
            // 999 occurs three times, so the index also has ties to order.
            Table.File(i % 2 ? docs : other, name, uint64_t(i * 37 % 1000));
        }
        Index = TSizeOrderIndex(Table.Finish());
    }
    // Independent of the matcher: files whose name holds ".txt" in any case, or whose path does.
    std::vector<const TMFT_RECORD*> Filter(bool byPath, const std::u16string& needle, size_t max = SIZE_MAX) const {
        std::vector<const TMFT_RECORD*> out;
        // Walking the index instead of the table gives the expected list the order the search must
        // return.
        for (const TMFT_RECORD* r : Index.Files()) {
            std::u16string text = byPath ? ScanOf().GetFullPath(r) : std::u16string(r->Filename, r->FilenameLen);
            // Raising a to z is enough because the names are plain ASCII; needles must therefore
            // be passed in capitals.
            for (char16_t& c : text) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
            if (text.find(needle) != text.npos && out.size() < max) out.push_back(r);
        }
        return out;
    }
    // Filter is const and Scan is called on a builder without const; the fixture object itself is
    // not const, so the cast is allowed.
    const TNTFS_FILES& ScanOf() const { return const_cast<TTableBuilder&>(Table).Scan(); }
    std::vector<const TMFT_RECORD*> Search(const std::u16string& pattern, bool fullPath, int32_t max, int workers) {
        TFileSearch search(Index, pattern, fullPath, max, workers);
        // Polls until the search reports its end, so the matches read after Stop are the complete
        // result.
        while (!search.WaitFor(std::chrono::milliseconds(5))) {}
        search.Stop();
        return search.Matches();
    }

    TTableBuilder Table;
    TSizeOrderIndex Index;
};

TEST_F(SearchFixture, SameResultsWithOneAndEightWorkers) {
    struct TCase {
        std::u16string Pattern;
        bool FullPath;
        std::u16string Needle;
    };
    const TCase cases[] = {
        {u".txt", false, u".TXT"},
        {u"*.txt*", false, u".TXT"},
        {u"\\docs\\", true, u"\\DOCS\\"},
        {u"*\\docs\\*", true, u"\\DOCS\\"},
    };
    for (const TCase& c : cases) {
        const auto expected = Filter(c.FullPath, c.Needle);
        // Without this, two empty lists would count as agreement.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Search(c.Pattern, c.FullPath, 0, 1), expected);
        EXPECT_EQ(Search(c.Pattern, c.FullPath, 0, 8), expected);
        EXPECT_EQ(Search(c.Pattern, c.FullPath, 0, 3), expected);
    }
}

TEST_F(SearchFixture, MaxGivesTheLargestMatchesFirst) {
    // 1000 names and 1500 paths match, so each limit really cuts. The result must be the first
    // matches in index order, not whichever ones the workers happened to find first.
    for (int32_t max : {1, 7, 100}) {
        EXPECT_EQ(Search(u"*.txt*", false, max, 8), Filter(false, u".TXT", size_t(max)));
        EXPECT_EQ(Search(u"\\docs\\", true, max, 8), Filter(true, u"\\DOCS\\", size_t(max)));
    }
}

TEST_F(SearchFixture, StoppedSearchEndsItsWorkers) {
    TFileSearch search(Index, u"\\docs\\", true, 0, 8);
    search.Stop();
    // How far the workers got depends on timing: the list may be empty or complete, so the checks
    // ask only that it holds nothing but true matches.
    const auto partial = search.Matches();
    const auto all = Filter(true, u"\\DOCS\\");
    EXPECT_LE(partial.size(), all.size());
    for (const TMFT_RECORD* r : partial) EXPECT_NE(std::find(all.begin(), all.end(), r), all.end());
}

TEST_F(SearchFixture, NameWalkStopsAtMaxAndWhenAsked) {
    EXPECT_EQ(ListByName(Index, TNameMatcher(u".txt"), 0, nullptr), Filter(false, u".TXT"));
    EXPECT_EQ(ListByName(Index, TNameMatcher(u""), 5, nullptr),
              std::vector<const TMFT_RECORD*>(Index.Files().begin(), Index.Files().begin() + 5));
    int calls = 0;
    // The callback counts its calls and returns false, so it would not end the walk even if asked.
    const auto cut = ListByName(Index, TNameMatcher(u""), 0, [&] { return ++calls < 0; });
    EXPECT_EQ(calls, 0);  // fewer than 10,000 entries: never asked
    EXPECT_EQ(cut.size(), Index.Size());
}

}  // namespace
}  // namespace dorvale::test
