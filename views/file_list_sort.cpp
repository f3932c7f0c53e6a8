// Sorting the file list by a column. Full paths are built once per row that needs one.
#include <algorithm>
#include <numeric>
#include <optional>

#include "change_list.h"
#include "file_list_model.h"
#include "upcase.h"

namespace dorvale {

namespace {

// Compares instead of subtracting, because the difference of two unsigned sizes wraps: 1 - 2 would
// come out huge and positive.
template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

struct TSortBasis {
    int Column;
    TSizeMeasure Measure;
};

// Negative when `a` sorts before `b` ascending; pathOf(0) and pathOf(1) give their full paths,
// changeOf(0) and changeOf(1) their size changes.
template <typename PathOf, typename ChangeOf>
int CompareFileRows(const TMFT_RECORD& a, const TMFT_RECORD& b, TSortBasis basis, const PathOf& pathOf,
                    const ChangeOf& changeOf) {
    int byValue = 0;
    const int column = basis.Column;
    switch (column) {
        case kFileColName: return CompareNames(pathOf(0).c_str(), pathOf(1).c_str());
        case kFileColModified:
            byValue = Order(a.ModifiedDate, b.ModifiedDate);
            // Equal times are settled by the bare name, so sorting by this column builds no full
            // paths.
            return byValue != 0 ? byValue : CompareNames(a.Filename, b.Filename);
        case kFileColPercent:
        case kFileColSize: byValue = Order(MeasuredSize(a, basis.Measure), MeasuredSize(b, basis.Measure)); break;
        // By magnitude: descending lists the largest change either way first.
        case kFileColChange: byValue = CompareChanges(changeOf(1), changeOf(0)); break;
        case kFileColAttributes: byValue = Order(a.DOSAttrib, b.DOSAttrib); break;
        // Reads the allocated total directly, so the chosen measure has no influence on this
        // column.
        case kFileColAllocated: byValue = Order(a.SubFoldersTotSizeAlloc, b.SubFoldersTotSizeAlloc); break;
        default: return 0;
    }
    // Paths are asked for only on a tie, which keeps most rows from needing one when values
    // differ.
    return byValue != 0 ? byValue : CompareNames(pathOf(0).c_str(), pathOf(1).c_str());
}

}  // namespace

void TFileListModel::HeaderClick(int column) {
    if (column < 0 || column >= kFileColumnCount) return;
    // The initial state is size descending, so a first click on the size header turns it
    // ascending.
    if (column == FSortColumn) {
        FSortDescending = !FSortDescending;
    } else {
        FSortColumn = column;
        FSortDescending = column != kFileColName && column != kFileColAttributes;
    }
    SortRows();
}

void TFileListModel::SetSort(int column, bool descending) {
    if (column < 0 || column >= kFileColumnCount) return;
    FSortColumn = column;
    FSortDescending = descending;
    SortRows();
}

void TFileListModel::SortRows() {
    if (FRows.size() < 2 || !FScan) return;
    std::vector<std::optional<std::u16string>> paths(FRows.size());
    // Fills a row's slot on first use and hands out a reference to it afterwards. The numbers are
    // positions in FRows before sorting, so FRows must not be touched until the sort is over.
    const auto pathOf = [&](uint32_t row) -> const std::u16string& {
        std::optional<std::u16string>& slot = paths[row];
        if (!slot) slot = FScan->GetFullPath(FRows[row]);
        return *slot;
    };
    const bool descending = FSortDescending;
    const TSortBasis basis{FSortColumn, FMeasure};
    // Looked up once per row, not once per comparison.
    std::vector<int64_t> rowChanges;
    // Stays empty for other columns. That holds because CompareFileRows calls changeOf in the
    // change case alone.
    if (basis.Column == kFileColChange)
        for (const TMFT_RECORD* r : FRows) rowChanges.push_back(Change(*r));
    const auto sortsBefore = [&](uint32_t x, uint32_t y) {
        const auto paths = [&](int side) -> const std::u16string& { return pathOf(side == 0 ? x : y); };
        const auto changes = [&](int side) { return rowChanges[side == 0 ? x : y]; };
        const int c = CompareFileRows(*FRows[x], *FRows[y], basis, paths, changes);
        // Equal rows must compare false both ways, as the sort algorithms require. Testing c > 0
        // keeps that, where negating the ascending answer would not.
        return descending ? c > 0 : c < 0;
    };
    std::vector<uint32_t> order(FRows.size());
    std::iota(order.begin(), order.end(), 0u);
    // Rows already in order cause no layout signals and no repaint.
    if (std::is_sorted(order.begin(), order.end(), sortsBefore)) return;
    std::stable_sort(order.begin(), order.end(), sortsBefore);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal, because views and selection models may create persistent indexes in
    // response to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRow(FRows.size());
    std::vector<const TMFT_RECORD*> sorted(FRows.size());
    for (size_t k = 0; k < order.size(); ++k) {
        sorted[k] = FRows[order[k]];
        // order maps new place to old row, and newRow is its inverse. For A B C with order 2, 0, 1
        // the result is C A B and newRow is 1, 2, 0.
        newRow[order[k]] = static_cast<int>(k);
    }
    QModelIndexList after;
    for (const QModelIndex& i : before) after.push_back(index(newRow[static_cast<size_t>(i.row())], i.column()));
    FRows = std::move(sorted);
    // The sums follow row order, so they are rebuilt before layoutChanged lets anyone ask for
    // selection totals.
    RebuildPrefix();
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace dorvale
