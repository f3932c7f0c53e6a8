// What each cell shows: texts, colours, icons and the share bar's values.
#include <QFont>
#include <algorithm>

#include "attrib_text.h"
#include "folder_tree_model.h"
#include "tree_column_ids.h"
#include "tree_columns.h"
#include "tree_roles.h"
#include "value_format.h"

namespace dorvale {

namespace {

// Deep rows share one indent, so that the bar keeps room to be drawn in its column.
constexpr int kMaxBarIndentSteps = 7;

// The length is passed along, so the name is not read up to a terminator; a record without a name
// gives an empty string.
QString NameOf(const TMFT_RECORD& r) {
    return r.Filename ? QString::fromUtf16(r.Filename, r.FilenameLen) : QString();
}

// From the last dot, dot included, upper-cased; empty when there is none.
QString UpperExtension(const TMFT_RECORD& r) {
    // "a.tar.gz" gives ".GZ", and a name that starts with its only dot, such as ".profile", is
    // returned whole as ".PROFILE".
    const QString name = NameOf(r);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

}  // namespace

// The row kind matters only to the name and attribute columns; the others choose by the record's
// own flags or take the value from FRows. Columns that count contents stay empty for files, so
// that a file is not shown as holding 0 items.
QString TFolderTreeModel::CellText(TNodeId node, int column) const {
    const TNodeData& d = FRows->Node(node);
    const TMFT_RECORD& r = *d.Rec;
    const TRowKind kind = Kind(node);
    const QLocale& l = FFormat.Locale;
    switch (column) {
        case kColFolder:
            // The top row has no row above it to tell where it lies, so it shows its path where
            // other rows show a bare name.
            if (kind == TRowKind::Top) return FullPath(node);
            if (kind == TRowKind::FileGroup)
                return QLatin1Char('[') + CountText(r.ThisFolderNumFiles, l) + QLatin1Char(' ') +
                       TrPlural(FFormat, "文件在", "文件在", r.ThisFolderNumFiles) + QLatin1Char(' ') +
                       FullPath(node) + QLatin1Char(']');
            return NameOf(r);
        case kColPercent: return PercentText(FRows->Share(node), l);
        case kColSize:
            // Nothing below it was counted: a size of 0 would read as an empty folder.
            if (r.IsExcluded()) return Tr(FFormat, "excluded");
            return FormatSize(FRows->RowSize(node), FFormat);
        case kColFiles: return r.IsFolder() ? CountText(r.SubFoldersNumFiles, l) : QString();
        case kColModified: return DateTimeText(FRows->RowDate(node), l);
        case kColAttributes:
            // These two rows show no attributes, even if their records carry some.
            if (kind == TRowKind::Top || kind == TRowKind::FileGroup) return {};
            return QString::fromStdString(AttribToStr(r.DOSAttrib));
        case kColFolders: return r.IsFolder() ? CountText(r.SubFoldersNumDirs, l) : QString();
        case kColItems:
            // The first count is widened before the addition, so the sum is formed in 64 bits and
            // cannot wrap at the 32-bit limit.
            return r.IsFolder() ? CountText(int64_t{r.SubFoldersNumFiles} + r.SubFoldersNumDirs, l)
                                : QString();
        case kColAllocated: {
            const QString text = FormatSize(FRows->RowAllocSize(node), FFormat);
            // The brackets mark an allocation whose record has DoNotCountFlag set; CellColour
            // greys the same cell, so the two conditions must stay in step.
            return r.DoNotCountFlag ? QLatin1Char('(') + text + QLatin1Char(')') : text;
        }
        case kColChange: return ChangeText(node);
        default: return {};
    }
}

// Signed, and saying so where an entry came or went: the strike-through alone is not read out.
QString TFolderTreeModel::ChangeText(TNodeId node) const {
    if (!FRows->Compared()) return {};
    const int64_t change = FRows->RowChange(node);
    // A zero change leaves the size empty, so a removed empty file reads "(removed)" alone:
    // trimmed() drops the blank left in front. With no change and no arrival or removal the cell
    // is empty.
    const QString size = change != 0 ? SignedSizeText(change, FFormat) : QString();
    if (FRows->Node(node).Rec->Deleted) return Tr(FFormat, "%1 (removed)").arg(size).trimmed();
    if (FRows->RowAdded(node)) return Tr(FFormat, "%1 (new)").arg(size).trimmed();
    return size;
}

// Removed rows are struck through, added ones bold; the delegate lays this over its font.
QVariant TFolderTreeModel::CellFont(TNodeId node) const {
    QFont font;
    // Removal is tested first, so a row is never both struck through and bold. A row with neither
    // mark returns an invalid QVariant, which leaves the view's own font in force.
    if (FRows->Node(node).Rec->Deleted) font.setStrikeOut(true);
    else if (FRows->RowAdded(node)) font.setBold(true);
    else return {};
    return font;
}

// Deleted wins over every other colour and applies to the whole row, whereas the remaining colours
// concern single columns. The result is a TTextColour as an int, not a QColor, so only a delegate
// that knows TextColourRole can use it.
QVariant TFolderTreeModel::CellColour(TNodeId node, int column) const {
    const TMFT_RECORD& r = *FRows->Node(node).Rec;
    TTextColour c = TTextColour::WindowText;
    if (r.Deleted) {
        c = TTextColour::DeletedRed;
    } else if (column == kColFolder) {
        const TRowKind kind = Kind(node);
        if (kind != TRowKind::Top && kind != TRowKind::FileGroup) {
            if (r.DOSAttrib & kAttrCompressed) c = TTextColour::Highlight;
            // Tested after compression on purpose: an entry that is both compressed and hidden
            // ends up grey.
            if (r.DOSAttrib & kAttrHidden) c = TTextColour::GrayText;
        }
    } else if ((column == kColAllocated && r.DoNotCountFlag) || (column == kColSize && r.IsExcluded())) {
        c = TTextColour::GrayText;
    }
    return static_cast<int>(c);
}

QVariant TFolderTreeModel::CellIcon(TNodeId node) const {
    const TMFT_RECORD& r = *FRows->Node(node).Rec;
    switch (Kind(node)) {
        case TRowKind::Top: return static_cast<int>(TRowIcon::Disk);
        case TRowKind::FileGroup: return static_cast<int>(TRowIcon::None);
        case TRowKind::Folder:
            // A link, junction or mount point: the scan did not go in, so it is no empty folder.
            if (r.DOSAttrib & kAttrReparsePoint) return static_cast<int>(TRowIcon::LinkFolder);
            // Reached only by folders that are not reparse points, so a link that also has the
            // system attribute keeps the link icon.
            return static_cast<int>((r.DOSAttrib & kAttrSystem) ? TRowIcon::SystemFolder : TRowIcon::Folder);
        case TRowKind::File: return static_cast<int>(TRowIcon::FileType);
    }
    return {};
}

// The single entry point through which views and the delegate read cells. An index that maps to no
// node, or a role not listed here, gets an invalid QVariant, which Qt takes as "no value" and
// answers with its default.
QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
    const TNodeId node = NodeOf(index);
    if (node == kNoNode) return {};
    const int column = index.column();
    const TNodeData& d = FRows->Node(node);
    switch (role) {
        case Qt::DisplayRole: return CellText(node, column);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(kTreeColumns[static_cast<size_t>(column)].Align | Qt::AlignVCenter);
        case RowKindRole: return static_cast<int>(Kind(node));
        case ShareRole: return FRows->Share(node);
        // Level 0 gives 1 step and level 6 gives 7; level 9 would give 10 and is held at 7. The
        // palette index below is passed on without such a limit.
        case BarIndentRole: return std::min(d.Level + 1, kMaxBarIndentSteps);
        case BarPaletteRole: return d.Level;
        case TextColourRole: return CellColour(node, column);
        case StruckOutRole: return d.Rec->Deleted;
        case Qt::FontRole: return CellFont(node);
        // Without a comparison there are no changes to share out, so the bar gets 0 and
        // ChangeShare is not asked.
        case ChangeShareRole: return FRows->Compared() ? FRows->ChangeShare(node) : 0.0f;
        case IconRole: return column == kColFolder ? CellIcon(node) : QVariant();
        // The top row is never dimmed, even when its record has the hidden attribute.
        case IconDimmedRole: return Kind(node) != TRowKind::Top && (d.Rec->DOSAttrib & kAttrHidden) != 0;
        case ExtensionRole: return Kind(node) == TRowKind::File ? UpperExtension(*d.Rec) : QString();
        case NodeIdRole: return static_cast<uint>(node);
        default: return {};
    }
}

QVariant TFolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check has to precede the array access below, as kTreeColumns is indexed without a
    // check of its own.
    if (orientation != Qt::Horizontal || section < 0 || section >= kTreeColumnCount) return {};
    const TTreeColumnInfo& c = kTreeColumns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) return Tr(FFormat, TreeColumnKey(section));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c.Align | Qt::AlignVCenter);
    return {};
}

}  // namespace dorvale
