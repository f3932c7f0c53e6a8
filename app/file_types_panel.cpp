/*
 * Builds the table of file types and refills it from the scan result's extension statistics. New
 * results, changed totals and showing the panel all lead to ShowStatistics, which does nothing
 * while no result is shown or the panel is hidden, so a hidden panel costs no refill and catches
 * up when it opens. The model owns the sort state and the header merely displays it. The type
 * cache made here also supplies icons to the folder tree.
 */
#include "file_types_panel.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "actions.h"
#include "file_types_delegate.h"
#include "file_types_model.h"
#include "header_arrow_style.h"
#include "ntfs_files.h"
#include "part_widgets.h"
#include "scan_result.h"
#include "tree_delegate.h"
#include "type_cache.h"
#include "ui_text.h"

namespace dorvale {

namespace {

struct TExtColumnLayout {
    int Position;
    int Width;
};

// By column index: the swatch comes first on screen, then Extension, File Type, Percent,
// Size, Files.
constexpr TExtColumnLayout kExtColumns[kExtColumnCount] = {{2, 101}, {4, 90}, {5, 70}, {3, 59}, {1, 70}, {0, 25}};

QPixmap GenericFileIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(TFileAssociationDetails::kIconSize);
}

}  // namespace

TFileTypesPanel::TFileTypesPanel(const TActions& actions, const TFormatContext& format, TScanResult& result,
                                 const TFileColors& colours)
    : A(actions), FResult(result), FColours(colours) {
    panExt = NamedPanel("panExt");
    auto* column = new QVBoxLayout(panExt);
    column->setContentsMargins(0, 0, 0, 0);
    vstExt = Named(new QTreeView, "vstExt");
    // Created before the model, which takes a reference to it. Qt's parent chain owns both: the
    // cache belongs to the panel, the model to the view.
    fass = new TFileAssociationDetails(GenericFileIcon(), panExt);
    FModel = new TFileTypesModel(*fass, format, vstExt);
    SetUpView();
    column->addWidget(vstExt);
    panExt->setVisible(A.actShowFileTypes->isChecked());
    QObject::connect(A.actShowFileTypes, &QAction::toggled, panExt,
                     [this](bool shown) { actShowFileTypesExecute(shown); });
}

TFileTypesPanel::~TFileTypesPanel() = default;

void TFileTypesPanel::SetUpView() {
    vstExt->setModel(FModel);
    QPalette colours = vstExt->palette();
    // Both groups are set so that a selected row looks the same with and without focus, and its
    // text keeps the normal colour.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, TTreeDelegate::kSelectionColour);
        colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
    }
    vstExt->setPalette(colours);
    vstExt->setItemDelegate(new TFileTypesDelegate(vstExt));
    vstExt->setRootIsDecorated(false);
    vstExt->setUniformRowHeights(true);
    vstExt->setSelectionMode(QAbstractItemView::SingleSelection);
    vstExt->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstExt->setAllColumnsShowFocus(true);
    QHeaderView* header = vstExt->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    UseRowDirectionArrows(*header);
    header->setStretchLastSection(false);
    for (int c = 0; c < kExtColumnCount; ++c) header->resizeSection(c, kExtColumns[c].Width);
    header->setSectionResizeMode(kExtColSwatch, QHeaderView::Fixed);
    // Places are filled from the left, so a move comes from further right and leaves the settled
    // columns alone. From 0 1 2 3 4 5, the swatch (5) goes first, then 4, giving 5 4 0 1 2 3;
    // moving 3 to place 3 ends at 5 4 0 3 1 2.
    for (int place = 0; place < kExtColumnCount; ++place)
        for (int c = 0; c < kExtColumnCount; ++c)
            if (kExtColumns[c].Position == place) header->moveSection(header->visualIndex(c), place);
    const TExtSortState sort = FModel->SortState();
    header->setSortIndicator(sort.Column, sort.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QObject::connect(header, &QHeaderView::sectionClicked, vstExt, [this](int c) { vstExtHeaderClick(c); });
    // The swatch column stays where it is; the others may be dragged.
    QObject::connect(header, &QHeaderView::sectionMoved, vstExt, [header](int logical, int from, int to) {
        if (logical != kExtColSwatch) return;
        const QSignalBlocker quiet(header);
        header->moveSection(to, from);
    });
}

void TFileTypesPanel::ApplyCaptions() {
    // In column index order, not screen order; the swatch has no heading.
    FModel->SetCaptions({Tr("文件类型"), Tr("大小"), Tr("文件"), Tr("百分比"), Tr("扩展名"), QString()});
}

void TFileTypesPanel::ResultChanged(const TNTFS_FILES* result) {
    FShown = result != nullptr;
    if (!result) FModel->Clear();
    ShowStatistics();
}

void TFileTypesPanel::TotalsChanged() { ShowStatistics(); }

// The swatches take the treemap's colours of the ranked types.
void TFileTypesPanel::ShowStatistics() {
    // isHidden asks about the panel's own flag, so the table is also filled while the window
    // around it is not on screen yet.
    if (!FShown || panExt->isHidden()) return;
    const TMFT_RECORD* top = FResult.Top();
    FModel->Fill(FResult.ExtensionStats(), top ? MeasuredSize(*top, FResult.Measure()) : 0, FColours.Palette());
}

void TFileTypesPanel::ServeIconsTo(QTreeView& tree) {
    auto* delegate = dynamic_cast<TTreeDelegate*>(tree.itemDelegate());
    if (!delegate) return;
    // The source captures this panel, so the tree must not ask for icons once the panel is gone.
    // Rows painted before a type's details came in are drawn again by the connection below.
    delegate->SetFileIconSource([this](const QString& extension) { return fass->IconOf(extension); });
    QObject::connect(fass, &TFileAssociationDetails::DetailsArrived, &tree, [&tree] { tree.viewport()->update(); });
}

void TFileTypesPanel::DisplayUnitChanged(TDisplayUnit) { vstExt->viewport()->update(); }

void TFileTypesPanel::vstExtHeaderClick(int column) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FModel->HeaderClicked(column);
    QApplication::restoreOverrideCursor();
    const TExtSortState sort = FModel->SortState();
    // The header flips its arrow by itself on a click; setting it from the model keeps the arrow
    // true to the actual order.
    vstExt->header()->setSortIndicator(sort.Column, sort.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TFileTypesPanel::actShowFileTypesExecute(bool shown) {
    // Must come before ShowStatistics, which returns at once for a hidden panel.
    panExt->setVisible(shown);
    if (shown) ShowStatistics();
}

}  // namespace dorvale
