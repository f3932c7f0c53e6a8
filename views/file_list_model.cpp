/*
 * Feeds Qt views with one row per scan record. SetRows installs the record pointers together with
 * the root's totals, and data then works out each requested cell from the record, so no cell text
 * is stored. Beside the rows runs a prefix sum of their file sizes, from which SelectionTotals
 * gets a range's bytes by one subtraction. The rows and the sums must change together: whatever
 * replaces or reorders the rows has to rebuild the sums before the views are told.
 */
#include "file_list_model.h"

#include <algorithm>

#include "attrib_text.h"
#include "tree_roles.h"
#include "value_format.h"

namespace dorvale {

// Indexed directly by TFileColumn, so the entries must stay in the enum's order. Position is a
// separate number: "已分配" is entry 5 but has position 3, right after the size at 2, which puts the
// modified time at 4 and the attributes at 5.
const TFileColumnInfo kFileColumns[kFileColumnCount] = {
    {"文件名", Qt::AlignLeft, 0, 530}, {"占驱动器百分比", Qt::AlignRight, 1, 110},
    {"大小", Qt::AlignRight, 2, 100},  {"修改时间", Qt::AlignLeft, 4, 140},
    {"属性", Qt::AlignLeft, 5, 60},    {"已分配", Qt::AlignRight, 3, 100},
    {"变化", Qt::AlignRight, 6, 100},
};

namespace {

// From the last dot, dot included, upper-cased; empty when there is none.
QString UpperExtension(const TMFT_RECORD& r) {
    // The name is read by its stored length, not up to a terminator, and a null name counts as
    // empty.
    const QString name = r.Filename ? QString::fromUtf16(r.Filename, r.FilenameLen) : QString();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives ".GZ", and a name ending in a dot gives just ".".
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

uint64_t ShownSize(const TMFT_RECORD& r) { return MeasuredSize(r, TSizeMeasure::Size); }
uint64_t ShownAlloc(const TMFT_RECORD& r) { return MeasuredSize(r, TSizeMeasure::Allocation); }

}  // namespace

TFileListModel::TFileListModel(const TFormatContext& format, QObject* parent)
    : QAbstractTableModel(parent), FFormat(format) {}

void TFileListModel::SetRows(const TNTFS_FILES* scan, std::vector<const TMFT_RECORD*> rows) {
    // The reset makes views drop their indexes and selection, which would otherwise refer to the
    // old rows. All fields are set before endResetModel, because views may read the model as soon
    // as it signals.
    beginResetModel();
    FScan = scan;
    const TMFT_RECORD* root = scan ? scan->Root() : nullptr;
    // Without a scan or a root both totals are 0, which Share takes as having nothing to divide
    // by.
    FRootSize = root ? root->SubFoldersTotSize : 0;
    FRootAlloc = root ? root->SubFoldersTotSizeAlloc : 0;
    FRows = std::move(rows);
    RebuildPrefix();
    endResetModel();
}

// Goes through SetRows, so the totals and the prefix sums are emptied along with the rows. The
// change map is separate state and stays set.
void TFileListModel::Clear() { SetRows(nullptr, {}); }

void TFileListModel::SetChanges(const TEntryChanges* changes) {
    FChanges = changes;
    // With no rows the last index would be row -1, so nothing is emitted. Only the one column is
    // refreshed, and the row order is left alone.
    if (!FRows.empty()) emit dataChanged(index(0, kFileColChange), index(RowCount() - 1, kFileColChange));
}

// Looks the record up by its address. No map and no entry both give 0, which CellText shows as
// blank.
int64_t TFileListModel::Change(const TMFT_RECORD& r) const {
    if (!FChanges) return 0;
    const auto found = FChanges->find(&r);
    return found == FChanges->end() ? 0 : found->second.Size;
}

void TFileListModel::RebuildPrefix() {
    // One entry more than there are rows. Sizes 10, 20 and 5 give 0, 10, 30, 35, so rows 1 to 2
    // hold 35 - 10 = 25 bytes.
    FSizePrefix.assign(FRows.size() + 1, 0);
    for (size_t i = 0; i < FRows.size(); ++i) FSizePrefix[i + 1] = FSizePrefix[i] + FRows[i]->FileSize;
}

const TMFT_RECORD* TFileListModel::Record(int row) const {
    return row >= 0 && row < RowCount() ? FRows[static_cast<size_t>(row)] : nullptr;
}

QString TFileListModel::FullPath(int row) const {
    const TMFT_RECORD* r = Record(row);
    if (!r || !FScan) return {};
    const std::u16string path = FScan->GetFullPath(r);
    return QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
}

TSelectionTotals TFileListModel::SelectionTotals(const QItemSelection& selection) const {
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selection)
        if (range.isValid()) spans.emplace_back(std::max(range.top(), 0), std::min(range.bottom(), RowCount() - 1));
    // A selection may name the same row in several ranges, one per column for instance. In order
    // of their top rows, overlaps can be cut off in a single pass.
    std::sort(spans.begin(), spans.end());
    TSelectionTotals totals;
    int next = 0;  // rows before it are counted
    for (auto [top, bottom] : spans) {
        // Spans 0-3 and 2-5: the first counts 4 rows and sets next to 4, so the second starts at 4
        // and adds 2, for 6 files.
        top = std::max(top, next);
        // Skips a span whose rows are all counted already, and one that clamping left with no
        // rows.
        if (top > bottom) continue;
        totals.Files += bottom - top + 1;
        totals.Size += FSizePrefix[static_cast<size_t>(bottom) + 1] - FSizePrefix[static_cast<size_t>(top)];
        next = bottom + 1;
    }
    totals.Empty = totals.Files == 0;
    return totals;
}

// A valid parent is a cell, and cells in a flat table have no children.
int TFileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kFileColumnCount; }

float TFileListModel::Share(const TMFT_RECORD& r) const {
    // The whole must be in the same measure as the part, or the percentages would mix file sizes
    // with allocated space.
    const uint64_t whole = FMeasure == TSizeMeasure::Allocation ? FRootAlloc : FRootSize;
    if (whole == 0) return 0;
    // Converted to double before dividing, since integer division would give 0 for any part below
    // the whole. 25 of 200 gives 12.5.
    return static_cast<float>(static_cast<double>(MeasuredSize(r, FMeasure)) / static_cast<double>(whole) * 100.0);
}

QString TFileListModel::CellText(const TMFT_RECORD& r, int row, int column) const {
    switch (column) {
        case kFileColName: return FullPath(row);
        case kFileColPercent: return PercentText(Share(r), FFormat.Locale);
        case kFileColSize: return FormatSize(ShownSize(r), FFormat);
        case kFileColModified: return DateTimeText(r.ModifiedDate, FFormat.Locale);
        case kFileColAttributes: return QString::fromStdString(AttribToStr(r.DOSAttrib));
        case kFileColAllocated: {
            const QString text = FormatSize(ShownAlloc(r), FFormat);
            // Parentheses mark a record flagged as not counted; CellColour greys the same cell.
            return r.DoNotCountFlag ? QLatin1Char('(') + text + QLatin1Char(')') : text;
        }
        case kFileColChange: {
            const int64_t change = Change(r);
            return change == 0 ? QString() : SignedSizeText(change, FFormat);
        }
        default: return {};
    }
}

QVariant TFileListModel::CellColour(const TMFT_RECORD& r, int column) const {
    TTextColour c = TTextColour::WindowText;
    // Deletion outranks the other colours in every column. In the name column the hidden test
    // comes second, so a file both hidden and compressed is grey.
    if (r.Deleted) {
        c = TTextColour::DeletedRed;
    } else if (column == kFileColName) {
        if (r.DOSAttrib & kAttrCompressed) c = TTextColour::Highlight;
        if (r.DOSAttrib & kAttrHidden) c = TTextColour::GrayText;
    } else if (column == kFileColAllocated && r.DoNotCountFlag) {
        c = TTextColour::GrayText;
    }
    return static_cast<int>(c);
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    const TMFT_RECORD* r = Record(index.row());
    // Record rejects bad rows, and the column test protects the lookup in kFileColumns below.
    if (!r || index.column() < 0 || index.column() >= kFileColumnCount) return {};
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole: return CellText(*r, index.row(), column);
        case Qt::TextAlignmentRole: return QVariant::fromValue(kFileColumns[column].Align | Qt::AlignVCenter);
        case ShareRole: return Share(*r);
        case BarIndentRole: return 0;
        case BarPaletteRole: return 0;
        case TextColourRole: return CellColour(*r, column);
        case StruckOutRole: return r->Deleted;
        case IconRole: return column == kFileColName ? static_cast<int>(TRowIcon::FileType) : QVariant();
        case IconDimmedRole: return (r->DOSAttrib & kAttrHidden) != 0;
        case ExtensionRole: return UpperExtension(*r);
        default: return {};
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kFileColumnCount) return {};
    if (role == Qt::DisplayRole) return Tr(FFormat, kFileColumns[section].Caption);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kFileColumns[section].Align | Qt::AlignVCenter);
    return {};
}

}  // namespace dorvale
