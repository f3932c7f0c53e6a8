// Sorting the file list by a column. Full paths are built once per row that needs one.
#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "file_list_model.h"
#include "upcase.h"

namespace dorvale {

namespace {

template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int CompareFileRows(const TMFT_RECORD& a, const TMFT_RECORD& b, int column,
                    const std::function<const std::u16string&(const TMFT_RECORD&)>& pathOf) {
    int byValue = 0;
    switch (column) {
        case kFileColName: return CompareNames(pathOf(a).c_str(), pathOf(b).c_str());
        case kFileColModified:
            byValue = Order(a.ModifiedDate, b.ModifiedDate);
            return byValue != 0 ? byValue : CompareNames(a.Filename, b.Filename);
        case kFileColPercent:
        case kFileColSize: byValue = Order(a.SubFoldersTotSize, b.SubFoldersTotSize); break;
        case kFileColAttributes: byValue = Order(a.DOSAttrib, b.DOSAttrib); break;
        case kFileColAllocated: byValue = Order(a.SubFoldersTotSizeAlloc, b.SubFoldersTotSizeAlloc); break;
        default: return 0;
    }
    return byValue != 0 ? byValue : CompareNames(pathOf(a).c_str(), pathOf(b).c_str());
}

void TFileListModel::HeaderClick(int column) {
    if (column < 0 || column >= kFileColumnCount) return;
    if (column == FSortColumn) {
        FSortDescending = !FSortDescending;
    } else {
        FSortColumn = column;
        FSortDescending = column != kFileColName && column != kFileColAttributes;
    }
    SortRows();
}

void TFileListModel::SortRows() {
    if (FRows.size() < 2 || !FScan) return;
    std::vector<std::optional<std::u16string>> paths(FRows.size());
    std::vector<uint32_t> order(FRows.size());
    std::iota(order.begin(), order.end(), 0u);
    // The comparer sees records; a record's row is found through this map of the rows.
    std::unordered_map<const TMFT_RECORD*, uint32_t> rowOf;
    rowOf.reserve(FRows.size());
    for (uint32_t i = 0; i < FRows.size(); ++i) rowOf.emplace(FRows[i], i);
    const auto pathOf = [&](const TMFT_RECORD& r) -> const std::u16string& {
        std::optional<std::u16string>& slot = paths[rowOf.at(&r)];
        if (!slot) slot = FScan->GetFullPath(&r);
        return *slot;
    };
    const bool descending = FSortDescending;
    const int column = FSortColumn;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const int c = CompareFileRows(*FRows[x], *FRows[y], column, pathOf);
        return descending ? c > 0 : c < 0;
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRow(FRows.size());
    std::vector<const TMFT_RECORD*> sorted(FRows.size());
    for (size_t k = 0; k < order.size(); ++k) {
        sorted[k] = FRows[order[k]];
        newRow[order[k]] = static_cast<int>(k);
    }
    QModelIndexList after;
    for (const QModelIndex& i : before) after.push_back(index(newRow[static_cast<size_t>(i.row())], i.column()));
    FRows = std::move(sorted);
    RebuildPrefix();
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace dorvale
