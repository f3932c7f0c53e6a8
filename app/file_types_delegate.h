// TFileTypesDelegate paints the file-types table's cells from TFileTypesModel's roles: the
// share bar under the percent, the type icon before the extension and the colour swatch.
// Create with the view as parent; UI thread only.
#pragma once
#include <QStyledItemDelegate>

namespace dorvale {

class TFileTypesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void PaintCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace dorvale
