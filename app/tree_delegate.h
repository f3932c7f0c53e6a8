// TTreeDelegate paints the folder tree's cells: share bars (of the parent's size, and of the
// siblings' changes in the Change column), row icons, colours, the struck-through red of
// removed rows and the bold of added ones, from the roles of TFolderTreeModel.
// Create with the view as parent; UI thread only.
#pragma once
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>

namespace dorvale {

class TTreeDelegate : public QStyledItemDelegate {
public:
    // The picture of a file type by its upper-cased extension ("" when the name has none);
    // null while it is not known yet.
    using TFileIconSource = std::function<QPixmap(const QString& extension)>;

    explicit TTreeDelegate(QObject* parent);

    void SetFileIconSource(TFileIconSource source);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static inline const QColor kSelectionColour{0xC8, 0xC8, 0xC8};

private:
    void PaintCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PaintChangeBar(QPainter& painter, const QRect& cell, const QModelIndex& index) const;
    // Draws the column-0 icon and returns how far the text moves right.
    int PaintIcon(QPainter& painter, const QRect& text, const QModelIndex& index) const;
    QPixmap FileIcon(const QString& extension, bool dimmed) const;
    QColor TextColour(const QStyleOptionViewItem& option, int colour) const;

    TFileIconSource FFileIcons;
    QColor FCompressedColour;
    mutable QHash<QString, QPixmap> FGreyIcons;
};

}  // namespace dorvale
