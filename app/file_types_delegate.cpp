/*
 * Draws the table's cells in layers: the selection colour, then what the column adds (swatch, bar
 * or icon), then the elided text on top. paint guards the painter's state around PaintCell, which
 * takes its values from the model's roles and keeps nothing between cells.
 */
#include "file_types_delegate.h"

#include <QPainter>
#include <QPixmap>

#include "file_types_model.h"
#include "share_bar.h"
#include "tree_delegate.h"
#include "type_swatch.h"

namespace dorvale {

namespace {

constexpr int kTextMargin = 4;
constexpr int kIconSize = 16;
constexpr int kIconTextOffset = 20;
constexpr int kSwatchOverhang = 6;
constexpr int kMinRowHeight = 18;

}  // namespace

QSize TFileTypesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The 16-pixel icon starts one pixel below the row's top, so it needs 17 of these 18 pixels.
    size.setHeight(std::max(size.height(), kMinRowHeight));
    return size;
}

void TFileTypesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    try {
        PaintCell(*painter, option, index);
    } catch (...) {
        // A cell that cannot be drawn stays as far as it got; the rest of the table still paints.
    }
    // Reached after a throw too, so a half-drawn cell cannot pass its pen on to the next one.
    painter->restore();
}

void TFileTypesDelegate::PaintCell(QPainter& painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QRect cell = option.rect;
    if (option.state & QStyle::State_Selected) painter.fillRect(cell, TTreeDelegate::kSelectionColour);
    QRect text = cell.adjusted(kTextMargin, 0, -kTextMargin - 1, -1);
    switch (index.column()) {
        case kExtColSwatch:
            // For a cell at x 100 and 25 wide, the text area starts at 104 and is 16 wide; the
            // swatch starts at 98 and is 22 wide.
            PaintTypeSwatch(painter, QRect(text.left() - kSwatchOverhang, text.top(), text.width() + kSwatchOverhang,
                                           text.height()),
                            index.data(ExtSwatchRole).toUInt());
            return;
        case kExtColPercent: DrawShareBar(painter, cell, index.data(ExtShareRole).toFloat(), 0, 0); break;
        case kExtColExtension: {
            const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
            if (!icon.isNull()) painter.drawPixmap(QRect(text.left(), text.top() + 1, kIconSize, kIconSize), icon);
            // Shifted also when the icon is null, so that extensions line up in rows with and
            // without one.
            text.setLeft(text.left() + kIconTextOffset);
            break;
        }
        default: break;
    }
    painter.setPen(option.palette.color(QPalette::Active, QPalette::Text));
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const Qt::Alignment horizontal = (align & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    const QString shown =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
    painter.drawText(text, horizontal | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace dorvale
