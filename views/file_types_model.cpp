/*
 * Presents per-extension statistics as a table and keeps them in the chosen order. Fill builds the
 * rows and sorts them by the stored state, and a header click computes a new state and sorts in
 * place. Descriptions and icons come from the shared type cache on each read, so when that cache
 * signals new details the cells are simply refreshed. Sorting by type, in contrast, fetches the
 * description first, because the order depends on it.
 */
#include "file_types_model.h"

#include <algorithm>

#include "type_cache.h"
#include "value_format.h"

namespace dorvale {

namespace {

QString ExtText(const TExtRow& row) { return QString::fromStdU16String(row.Ext); }

bool RightAligned(int column) {
    return column == kExtColSize || column == kExtColFiles || column == kExtColPercent;
}

}  // namespace

TFileTypesModel::TFileTypesModel(TFileAssociationDetails& types, const TFormatContext& format, QObject* parent)
    : QAbstractTableModel(parent), FTypes(types), FFormat(format) {
    // Details can come in after a cell was painted without them; this brings the cell up to date.
    connect(&FTypes, &TFileAssociationDetails::DetailsArrived, this, &TFileTypesModel::DetailsArrived);
}

void TFileTypesModel::Fill(const TExtSizes& stats, uint64_t scannedTotal, const TTypePalette& palette) {
    beginResetModel();
    FRows = MakeExtRows(stats, scannedTotal, palette);
    // Sorted inside the reset, so views never see the rows in the order of the statistics.
    SortExtRows(FRows, FSort, [this](const TExtRow& row) { return SortText(row); });
    endResetModel();
}

void TFileTypesModel::Clear() {
    beginResetModel();
    // Captions and sort state survive, so the next Fill comes up in the same order.
    FRows.clear();
    endResetModel();
}

void TFileTypesModel::SetCaptions(const QStringList& captions) {
    FCaptions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, kExtColumnCount - 1);
}

void TFileTypesModel::Sort(TExtSortState state) {
    // Stored first, since a later Fill sorts by it as well.
    FSort = state;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // The rows themselves move, so each persistent index is remembered by its extension, which
    // serves as the row's identity. This must happen before sorting, while the old row numbers
    // still fit.
    std::vector<std::u16string> keys;
    keys.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before) keys.push_back(FRows[static_cast<size_t>(index.row())].Ext);
    SortExtRows(FRows, FSort, [this](const TExtRow& row) { return SortText(row); });
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Sorting only rearranges rows, so the key is found again. The search is linear for each
        // persistent index, so its cost grows with the selection.
        const auto found = std::find_if(FRows.begin(), FRows.end(),
                                        [&](const TExtRow& row) { return row.Ext == keys[static_cast<size_t>(i)]; });
        after.push_back(index(static_cast<int>(found - FRows.begin()), before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFileTypesModel::HeaderClicked(int column) { Sort(SortStateAfterClick(FSort, column)); }

int TFileTypesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TFileTypesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kExtColumnCount; }

QVariant TFileTypesModel::data(const QModelIndex& index, int role) const {
    // Row does no range check of its own, so a stale index has to be stopped here.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TExtRow& row = Row(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole: return CellText(row, column);
        case Qt::TextAlignmentRole:
            return static_cast<int>((RightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        case Qt::DecorationRole:
            if (column != kExtColExtension) return {};
            // A null pixmap is turned into an empty value, so the view draws no decoration.
            if (const QPixmap icon = FTypes.IconOf(ExtText(row)); !icon.isNull()) return icon;
            return {};
        // The share and swatch values go out for their own column alone; elsewhere the empty value
        // tells a delegate that there is nothing to draw.
        case ExtShareRole: return column == kExtColPercent ? QVariant(row.Percent) : QVariant();
        case ExtSwatchRole: return column == kExtColSwatch ? QVariant(row.Colour) : QVariant();
        default: return {};
    }
}

QString TFileTypesModel::CellText(const TExtRow& row, int column) const {
    switch (column) {
        case kExtColType: {
            if (const auto description = FTypes.DescriptionOf(ExtText(row))) return *description;
            // Without a description, only the row with an empty extension gets a fixed text.
            // Others stay blank until DescriptionOf has an answer.
            return row.Ext.empty() ? Tr(FFormat, kNoExtensionText) : QString();
        }
        case kExtColSize: return FormatSize(row.TotalSize, FFormat);
        case kExtColFiles: return CountText(static_cast<int64_t>(row.FileCount), FFormat.Locale);
        case kExtColPercent: return PercentText(row.Percent, FFormat.Locale);
        case kExtColExtension: return ExtText(row);
        default: return {};
    }
}

std::u16string TFileTypesModel::SortText(const TExtRow& row) const {
    const QString ext = ExtText(row);
    // Must come before DescriptionOf, so that the order does not depend on which rows happened to
    // be painted already. CellText makes no such call and takes what is there.
    FTypes.FetchNow(ext);
    const auto description = FTypes.DescriptionOf(ext);
    // The extension stands in for a missing description, so such a row still gets a definite place
    // although its type cell is blank.
    return description ? description->toStdU16String() : row.Ext;
}

QVariant TFileTypesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kExtColumnCount) return {};
    // Until SetCaptions has supplied enough captions, the remaining headers are empty.
    if (role == Qt::DisplayRole) return section < FCaptions.size() ? FCaptions[section] : QString();
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>((RightAligned(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

void TFileTypesModel::DetailsArrived() {
    // An empty table has no last row to name in the signal.
    if (FRows.empty()) return;
    // Covers the whole table, because this slot is not told which type the details belong to. The
    // rows are not sorted again.
    emit dataChanged(index(0, 0), index(rowCount() - 1, kExtColumnCount - 1));
}

}  // namespace dorvale
