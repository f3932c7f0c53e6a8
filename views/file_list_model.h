// TFileListModel: the "File View" list, a flat model over the rows of the last load. Rows
// point into the scan's records; Clear before the scanner is freed. Cells carry the roles the
// tree's delegate paints from (tree_roles.h). UI thread only.
#pragma once
#include <QAbstractTableModel>
#include <QItemSelection>
#include <string>
#include <unordered_map>
#include <vector>

#include "format_context.h"
#include "ntfs_files.h"
#include "size_measure.h"
#include "status_texts.h"
#include "tree_changes.h"

namespace dorvale {

enum TFileColumn : int {
    kFileColName = 0,
    kFileColPercent = 1,
    kFileColSize = 2,
    kFileColModified = 3,
    kFileColAttributes = 4,
    kFileColAllocated = 5,
    kFileColChange = 6,
    kFileColumnCount = 7
};

struct TFileColumnInfo {
    const char* Caption;
    Qt::Alignment Align;
    int Position;
    int Width;
};
extern const TFileColumnInfo kFileColumns[kFileColumnCount];

class TFileListModel : public QAbstractTableModel {
public:
    explicit TFileListModel(const TFormatContext& format, QObject* parent = nullptr);

    void SetRows(const TNTFS_FILES* scan, std::vector<const TMFT_RECORD*> rows);
    void Clear();
    // Shares, and the order by Percent and Size, by this measure; sort again after.
    void SetMeasure(TSizeMeasure measure) { FMeasure = measure; }
    // The size changes the Change column shows (null: none, no comparison); the map must stay
    // while the model shows it.
    void SetChanges(const TEntryChanges* changes);
    int64_t Change(const TMFT_RECORD& r) const;
    // Sorting by Change puts the largest change either way first (descending).
    void SetSort(int column, bool descending);
    const TMFT_RECORD* Record(int row) const;
    int RowCount() const { return static_cast<int>(FRows.size()); }
    QString FullPath(int row) const;

    // Header clicks: a new column starts descending except "File Name" and "Attributes".
    void HeaderClick(int column);
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder; }
    // Sorts the rows by the current column and direction.
    void SortRows();

    // Files and bytes of the selected rows, summed over the selection's row ranges.
    TSelectionTotals SelectionTotals(const QItemSelection& selection) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString CellText(const TMFT_RECORD& r, int row, int column) const;
    QVariant CellColour(const TMFT_RECORD& r, int column) const;
    float Share(const TMFT_RECORD& r) const;
    void RebuildPrefix();

    const TFormatContext& FFormat;
    const TNTFS_FILES* FScan = nullptr;
    uint64_t FRootSize = 0;
    uint64_t FRootAlloc = 0;
    TSizeMeasure FMeasure = TSizeMeasure::Size;
    const TEntryChanges* FChanges = nullptr;
    std::vector<const TMFT_RECORD*> FRows;
    std::vector<uint64_t> FSizePrefix;  // FileSize summed over rows [0, i)
    int FSortColumn = kFileColSize;
    bool FSortDescending = true;
};

}  // namespace dorvale
