/*
 * Turns extension statistics into table rows and orders them by a column and direction.
 * MakeExtRows copies the entries and adds share and colour, SortStateAfterClick decides the next
 * state, and SortExtRows applies it. Type texts come from a callback, so the sorting itself does
 * not depend on where descriptions are kept.
 */
#include "file_types_rows.h"

#include <algorithm>

#include "upcase.h"

namespace dorvale {

namespace {

// Needs nothing but the less-than operator, so it serves numbers and string views alike.
template <class T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int Sign(int32_t value) { return Order(value, 0); }

}  // namespace

std::vector<TExtRow> MakeExtRows(const TExtSizes& stats, uint64_t scannedTotal, const TTypePalette& palette) {
    std::vector<TExtRow> rows;
    rows.reserve(stats.Entries().size());
    for (const TExtSizeEntry& entry : stats.Entries()) {
        TExtRow row;
        row.Ext = entry.Key;
        row.TotalSize = entry.TotalSize;
        row.FileCount = entry.FileCount;
        // With a zero total the share keeps its default instead of dividing by zero. 50 of 200
        // gives 25.
        if (scannedTotal != 0)
            row.Percent = static_cast<float>(static_cast<double>(entry.TotalSize) / static_cast<double>(scannedTotal) * 100.0);
        const int rank = stats.RankOf(entry.Key);
        // A negative rank means no palette entry, so the row keeps its default colour.
        if (rank >= 0) row.Colour = palette[static_cast<size_t>(rank)];
        rows.push_back(std::move(row));
    }
    return rows;
}

int CompareExtRows(const TExtRow& a, const TExtRow& b, int column, const TExtRowText& typeText) {
    switch (column) {
        case kExtColType: {
            const std::u16string ta = typeText(a), tb = typeText(b);
            return Sign(CompareNames(ta.c_str(), tb.c_str()));
        }
        case kExtColSize:
        // Every share has the same divisor, so the sizes give the same order without ties from
        // rounding to float.
        case kExtColPercent: return Order(a.TotalSize, b.TotalSize);
        case kExtColFiles: return Order(a.FileCount, b.FileCount);
        // Compares plain code units, unlike the type column, which goes through CompareNames.
        case kExtColExtension: return Order(std::u16string_view(a.Ext), std::u16string_view(b.Ext));
        default: return 0;
    }
}

TExtSortState SortStateAfterClick(TExtSortState current, int column) {
    if (column == current.Column) return {column, !current.Descending};
    // A new column starts descending if it holds numbers, and ascending for the two text columns.
    return {column, column != kExtColType && column != kExtColExtension};
}

void SortExtRows(std::vector<TExtRow>& rows, TExtSortState state, const TExtRowText& typeText) {
    if (state.Column == kExtColType) {
        // The type texts are looked up once per row, not once per comparison.
        std::vector<std::pair<std::u16string, TExtRow>> keyed;
        keyed.reserve(rows.size());
        // std::move is only a cast here: the row is moved inside emplace_back, after typeText has
        // read it.
        for (TExtRow& row : rows) keyed.emplace_back(typeText(row), std::move(row));
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            const int c = Sign(CompareNames(a.first.c_str(), b.first.c_str()));
            return state.Descending ? c > 0 : c < 0;
        });
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].second);
        return;
    }
    // Being stable, it keeps equal rows in their former order: sorting by files and then by size
    // leaves rows of equal size ordered by files.
    std::stable_sort(rows.begin(), rows.end(), [&](const TExtRow& a, const TExtRow& b) {
        const int c = CompareExtRows(a, b, state.Column, typeText);
        return state.Descending ? c > 0 : c < 0;
    });
}

}  // namespace dorvale
