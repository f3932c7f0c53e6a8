// The rows of the file-types table without Qt: one per extension of the statistics, with its
// share of the scanned total and its treemap colour, their comparison per column and the
// sort state a header click leads to.
//
// Threading: UI thread; the rows copy what they need, so they outlive a rebuild of the
// statistics.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ext_stats.h"
#include "palette.h"

namespace dorvale {

enum TExtColumn : int {
    kExtColType = 0,
    kExtColSize = 1,
    kExtColFiles = 2,
    kExtColPercent = 3,
    kExtColExtension = 4,
    kExtColSwatch = 5,
    kExtColumnCount = 6,
};

struct TExtRow {
    std::u16string Ext;
    uint64_t TotalSize = 0;
    uint64_t FileCount = 0;
    float Percent = 0;
    uint32_t Colour = kOtherTypesColour;  // 0x00BBGGRR
};

// Rows in the order of the statistics; scannedTotal is the top folder's subtree total (the
// shares are 0 when it is 0).
std::vector<TExtRow> MakeExtRows(const TExtSizes& stats, uint64_t scannedTotal,
                                 const TTypePalette& palette = kDefaultPalette);

// The text a row sorts by in the "File Type" column.
using TExtRowText = std::function<std::u16string(const TExtRow&)>;

// -1, 0 or 1 in ascending order; equal values answer 0 so that any sort stays well defined.
int CompareExtRows(const TExtRow& a, const TExtRow& b, int column, const TExtRowText& typeText);

struct TExtSortState {
    int Column = kExtColSize;
    bool Descending = true;
    friend bool operator==(const TExtSortState&, const TExtSortState&) = default;
};

// The same column flips; another column starts ascending for the two text columns and
// descending for the rest.
TExtSortState SortStateAfterClick(TExtSortState current, int column);

// Stable, so rows equal in the column keep their order from the previous sort.
void SortExtRows(std::vector<TExtRow>& rows, TExtSortState state, const TExtRowText& typeText);

}  // namespace dorvale
