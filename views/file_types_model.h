// TFileTypesModel: the file-types table as a thin Qt table model over TExtRow (file_types_rows.h):
// cell texts, the share for the bar, the swatch colour, the icon and description from the
// type cache, and the sort state with the table's header-click rule.
//
// Call order: create -> SetCaptions -> Fill after each build of the statistics (keeps the
// current sort) -> Clear before the result goes. Threading: UI thread only.
#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "file_types_rows.h"
#include "format_context.h"

namespace dorvale {

class TFileAssociationDetails;

enum TFileTypesRole : int {
    ExtShareRole = Qt::UserRole + 1,  // float: percent of the scanned total (column 3)
    ExtSwatchRole,                    // uint: the type's treemap colour, 0x00BBGGRR (column 5)
};

class TFileTypesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kNoExtensionText = "(无扩展名)";

    // format and types must outlive the model; format is read at every paint.
    TFileTypesModel(TFileAssociationDetails& types, const TFormatContext& format, QObject* parent = nullptr);

    void Fill(const TExtSizes& stats, uint64_t scannedTotal, const TTypePalette& palette = kDefaultPalette);
    void Clear();
    void SetCaptions(const QStringList& captions);

    TExtSortState SortState() const { return FSort; }
    void Sort(TExtSortState state);
    // The header's rule: the same column flips, another starts in its own direction.
    void HeaderClicked(int column);
    const TExtRow& Row(int row) const { return FRows[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString CellText(const TExtRow& row, int column) const;
    std::u16string SortText(const TExtRow& row) const;
    void DetailsArrived();

    TFileAssociationDetails& FTypes;
    const TFormatContext& FFormat;
    std::vector<TExtRow> FRows;
    TExtSortState FSort;
    QStringList FCaptions;
};

}  // namespace dorvale
