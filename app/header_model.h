// A table with column captions and no rows: the header of a view whose rows come later.
// UI thread only.
#pragma once
#include <QAbstractTableModel>
#include <QStringList>

namespace dorvale {

class THeaderModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetCaptions(const QStringList& captions);

    int rowCount(const QModelIndex& = {}) const override { return 0; }
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList FCaptions;
};

}  // namespace dorvale
