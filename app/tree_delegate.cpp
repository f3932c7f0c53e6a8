/*
 * Paints one tree cell at a time without calling the base class's paint, so the selection, grid
 * line, bars, icon and text are all drawn here from the model's roles. PaintCell lays them down in
 * that order, each over the last, and the icon decides where the text begins. File-type pictures
 * come from a replaceable source, and their grey forms are cached by extension until that source
 * is replaced.
 */
#include "tree_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <cmath>

#include "row_icons.h"
#include "share_bar.h"
#include "tree_columns.h"
#include "tree_roles.h"

namespace dorvale {

namespace {

constexpr int kTextMargin = 4;
constexpr int kIconSize = 16;
constexpr int kIconTextOffset = 20;
constexpr int kMinRowHeight = 18;
const QColor kGridColour{0xE8, 0xE8, 0xE8};

QPixmap GenericFileIcon(const QString&) {
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(kIconSize, kIconSize);
}

}  // namespace

// The highlight colour is read once, from the application's palette. The grey highlight that
// TTreePage gives its view therefore does not reach it, nor does a later palette change.
TTreeDelegate::TTreeDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      FFileIcons(GenericFileIcon),
      FCompressedColour(QApplication::palette().color(QPalette::Highlight)) {}

// The cached grey icons were made from the old source's pictures, so they go with it. No repaint
// is asked for here.
void TTreeDelegate::SetFileIconSource(TFileIconSource source) {
    FFileIcons = std::move(source);
    FGreyIcons.clear();
}

QSize TTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kMinRowHeight));
    return size;
}

// The restore stands after the catch, so a cell that throws still gives back the state pushed by
// save; otherwise its pen and font would carry over into the next cell.
void TTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    try {
        PaintCell(*painter, option, index);
    } catch (...) {
        // A cell that cannot be drawn stays as far as it got; the rest of the tree still paints.
    }
    painter->restore();
}

void TTreeDelegate::PaintCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect cell = option.rect;
    if (option.state & QStyle::State_Selected) painter.fillRect(cell, kSelectionColour);
    painter.setPen(kGridColour);
    painter.drawLine(cell.topRight(), cell.bottomRight());

    // The right side loses one pixel more than the left, and the bottom one, to keep text off the
    // grid line: a cell 100 wide at x = 0 gives text from 4 to 94.
    QRect text = cell.adjusted(kTextMargin, 0, -kTextMargin - 1, -1);
    const int column = index.column();
    if (column == kColPercent)
        DrawShareBar(painter, cell, index.data(ShareRole).toFloat(), index.data(BarIndentRole).toInt(),
                     index.data(BarPaletteRole).toInt());
    if (column == kColChange) PaintChangeBar(painter, cell, index);
    if (column == kColFolder) text.setLeft(text.left() + PaintIcon(painter, text, index));

    const QVariant cellFont = index.data(Qt::FontRole);
    // Attributes the model set on its font win, and the rest come from the view's font, so a bold
    // row still follows the view's family and size.
    const QFont font = cellFont.isValid() ? cellFont.value<QFont>().resolve(option.font) : option.font;
    painter.setFont(font);
    painter.setPen(TextColour(option, index.data(TextColourRole).toInt()));
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const Qt::Alignment horizontal = (align & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    // Measured with the resolved font and the width left after the icon, so a bold or indented
    // name is cut where it really ends.
    const QString shown =
        QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), option.textElideMode, text.width());
    painter.drawText(text, horizontal | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// Framed like the percent bar only where something changed, so an unchanged tree stays plain.
void TTreeDelegate::PaintChangeBar(QPainter& painter, const QRect& cell, const QModelIndex& index) const {
    const float share = index.data(ChangeShareRole).toFloat();
    if (share == 0) return;
    // The sign picks the colour and the magnitude the length: -0.25 draws a bar of 0.25 in the
    // shrink colour.
    DrawShareBar(painter, cell, std::abs(share), index.data(BarIndentRole).toInt(),
                 share > 0 ? kGrowthBarColour : kShrinkBarColour);
}

int TTreeDelegate::PaintIcon(QPainter& painter, const QRect& text, const QModelIndex& index) const {
    const auto icon = static_cast<TRowIcon>(index.data(IconRole).toInt());
    if (icon == TRowIcon::None) return 0;
    const bool dimmed = index.data(IconDimmedRole).toBool();
    const TRowPictures& pictures = RowPictures();
    QPixmap picture;
    switch (icon) {
        case TRowIcon::Folder: picture = dimmed ? pictures.FadedFolder : pictures.Folder; break;
        case TRowIcon::SystemFolder: picture = dimmed ? pictures.FadedSystemFolder : pictures.SystemFolder; break;
        case TRowIcon::LinkFolder: picture = dimmed ? pictures.FadedLinkFolder : pictures.LinkFolder; break;
        case TRowIcon::Disk: picture = pictures.Disk; break;
        case TRowIcon::FileType: picture = FileIcon(index.data(ExtensionRole).toString(), dimmed); break;
        case TRowIcon::None: break;
    }
    if (!picture.isNull()) {
        // The added 1 gives back the bottom pixel cut from the text area: a row of 18 has text
        // height 17, so (17 + 1 - 16) / 2 puts the icon 1 pixel down.
        const int y = text.top() + (text.height() + 1 - kIconSize) / 2;
        painter.drawPixmap(QRect(text.left(), y, kIconSize, kIconSize), picture);
    }
    // Returned for a null picture too, so the name does not jump sideways when its icon arrives.
    return kIconTextOffset;
}

QPixmap TTreeDelegate::FileIcon(const QString& extension, bool dimmed) const {
    if (!dimmed) return FFileIcons(extension);
    auto found = FGreyIcons.find(extension);
    if (found != FGreyIcons.end()) return *found;
    const QPixmap icon = FFileIcons(extension);
    // An icon still being fetched is null; its grey form is made once it has arrived.
    if (icon.isNull()) return icon;
    return *FGreyIcons.insert(extension, QPixmap::fromImage(Greyed(icon.toImage())));
}

QColor TTreeDelegate::TextColour(const QStyleOptionViewItem& option, int colour) const {
    switch (static_cast<TTextColour>(colour)) {
        case TTextColour::Highlight: return FCompressedColour;
        case TTextColour::GrayText: return option.palette.color(QPalette::Disabled, QPalette::Text);
        case TTextColour::DeletedRed: return QColor(0xFF, 0, 0);
        case TTextColour::WindowText: break;
    }
    // The active group is asked for whatever the cell's state, so ordinary text looks the same in
    // selected rows and in a window without focus.
    return option.palette.color(QPalette::Active, QPalette::Text);
}

}  // namespace dorvale
