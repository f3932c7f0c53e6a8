/*
 * Lists a scan's files with a search row above and three status panels below. Search text, match
 * mode and the row limit share one change handler, while changed totals, measure or comparison go
 * through BuildAgain, which restarts the filter timer instead of loading at once. FListBuilt
 * records whether a list exists for the current scan, and a new result resets it together with the
 * model and totals. The selection summary runs on its own short timer, and the middle panel
 * follows the mouse.
 */
#include "files_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "busy_state.h"
#include "header_arrow_style.h"
#include "part_widgets.h"
#include "scan_result.h"
#include "size_order.h"
#include "status_texts.h"
#include "tree_delegate.h"
#include "ui_text.h"

namespace dorvale {

TFilesPage::TFilesPage(const TFormatContext& format, TBusyState& busy, TScanResult& result)
    : FFormat(format), FBusy(busy), FResult(result) {
    tsFiles = Named(new QWidget, "tsFiles");
    tsFiles->installEventFilter(this);
    auto* column = new QVBoxLayout(tsFiles);
    column->setContentsMargins(0, 0, 0, 0);
    BuildSearchRow();
    SetUpList();
    sbFiles = Named(new QStatusBar, "sbFiles");
    sbFiles->setSizeGripEnabled(false);
    const int widths[3] = {400, 400, 200};
    for (int i = 0; i < 3; ++i) {
        sbFilesPanel[i] = new QLabel;
        sbFilesPanel[i]->setObjectName(QStringLiteral("sbFilesPanel%1").arg(i));
        sbFilesPanel[i]->setFixedWidth(widths[i]);
        sbFiles->addWidget(sbFilesPanel[i]);
    }
    column->addWidget(panSearch);
    column->addWidget(vstFiles, 1);
    column->addWidget(sbFiles);
    // Filled before ConnectHandlers, so that adding the choices and picking the default do not
    // count as a change by the user.
    PrepareMaxFiles(format.Locale);
    timFilter = new QTimer(this);
    // Repeats until it is stopped, unlike the selection timer below. Starting it again while it
    // runs begins a fresh 500 ms.
    timFilter->setInterval(500);
    FSelectionDelay = new QTimer(this);
    FSelectionDelay->setSingleShot(true);
    // Each further selection change within 100 ms restarts the wait, so sweeping over many rows
    // adds up their sizes once, at the end.
    FSelectionDelay->setInterval(100);
    ConnectHandlers();
}

TFilesPage::~TFilesPage() = default;

void TFilesPage::BuildSearchRow() {
    panSearch = Named(new QWidget, "panSearch");
    auto* row = new QHBoxLayout(panSearch);
    lblFileSearchFilter = NamedLabel("lblFileSearchFilter");
    edFileSearch = Named(new QLineEdit, "edFileSearch");
    edFileSearch->installEventFilter(this);
    btnClear = Named(new QPushButton, "btnClear");
    rbMatchFilename = Named(new QRadioButton, "rbMatchFilename");
    rbMatchFilename->setChecked(true);
    rbMatchPath = Named(new QRadioButton, "rbMatchPath");
    cbLargestChanges = Named(new QCheckBox, "cbLargestChanges");
    // Stays disabled until ComparisonChanged finds a comparison to list changes from.
    cbLargestChanges->setEnabled(false);
    lblMaxFilesToDisplay = NamedLabel("lblMaxFilesToDisplay");
    cbMaxFiles = Named(new QComboBox, "cbMaxFiles");
    row->addWidget(lblFileSearchFilter);
    row->addWidget(edFileSearch, 1);
    row->addWidget(btnClear);
    row->addWidget(rbMatchFilename);
    row->addWidget(rbMatchPath);
    row->addSpacing(20);
    row->addWidget(cbLargestChanges);
    row->addSpacing(20);
    row->addWidget(lblMaxFilesToDisplay);
    row->addWidget(cbMaxFiles);
}

void TFilesPage::SetUpList() {
    vstFiles = Named(new QTreeView, "vstFiles");
    FModel = new TFileListModel(FFormat, vstFiles);
    vstFiles->setModel(FModel);
    auto* delegate = new TTreeDelegate(vstFiles);
    vstFiles->setItemDelegate(delegate);
    vstFiles->setRootIsDecorated(false);
    vstFiles->setUniformRowHeights(true);
    vstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstFiles->setAllColumnsShowFocus(true);
    // A long path keeps its file name in sight.
    vstFiles->setTextElideMode(Qt::ElideMiddle);
    // Without mouse tracking, entered would arrive only with a button held down, and the path
    // panel would not follow the pointer.
    vstFiles->setMouseTracking(true);
    vstFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    vstFiles->installEventFilter(this);
    QHeaderView* header = vstFiles->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    UseRowDirectionArrows(*header);
    header->setStretchLastSection(false);
    for (int c = 0; c < kFileColumnCount; ++c) header->resizeSection(c, kFileColumns[c].Width);
    // The table's width is a minimum: a locale with longer dates widens the column so that they
    // are not cut.
    header->resizeSection(kFileColModified,
                          std::max(kFileColumns[kFileColModified].Width, LongestDateWidth(*vstFiles, FFormat.Locale)));
    // Places are settled from left to right; a later move starts further right and does not
    // disturb them.
    for (int place = 0; place < kFileColumnCount; ++place)
        for (int c = 0; c < kFileColumnCount; ++c)
            if (kFileColumns[c].Position == place) header->moveSection(header->visualIndex(c), place);
    header->setSortIndicator(FModel->SortColumn(), FModel->SortOrder());
}

void TFilesPage::ConnectHandlers() {
    connect(edFileSearch, &QLineEdit::textChanged, this, [this] { edFileSearchChange(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { edFileSearch->clear(); });
    // The clicked signal comes once per user action, while toggled would fire for both buttons of
    // the pair and also for changes made by code.
    connect(rbMatchFilename, &QRadioButton::clicked, this, [this] { edFileSearchChange(); });
    connect(rbMatchPath, &QRadioButton::clicked, this, [this] { edFileSearchChange(); });
    connect(cbMaxFiles, &QComboBox::currentIndexChanged, this, [this] { edFileSearchChange(); });
    connect(cbLargestChanges, &QCheckBox::clicked, this, [this] { cbLargestChangesClick(); });
    connect(timFilter, &QTimer::timeout, this, [this] { timFilterTimer(); });
    connect(FSelectionDelay, &QTimer::timeout, this, [this] { ShowSelectionInfo(); });
    // The overload without arguments drops the signal's parameters and keeps the interval set in
    // the constructor. Focus changes are connected too, because moving the focus can leave the
    // selection as it was.
    connect(vstFiles->selectionModel(), &QItemSelectionModel::selectionChanged, FSelectionDelay,
            qOverload<>(&QTimer::start));
    connect(vstFiles->selectionModel(), &QItemSelectionModel::currentChanged, FSelectionDelay,
            qOverload<>(&QTimer::start));
    connect(vstFiles, &QAbstractItemView::entered, this,
            [this](const QModelIndex& index) { sbFilesPanel[1]->setText(FModel->FullPath(index.row())); });
    connect(vstFiles, &QAbstractItemView::viewportEntered, this, [this] { sbFilesPanel[1]->clear(); });
    connect(vstFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ListContextMenu(at); });
    QHeaderView* header = vstFiles->header();
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int c) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FModel->HeaderClick(c);
        QApplication::restoreOverrideCursor();
        header->setSortIndicator(FModel->SortColumn(), FModel->SortOrder());
    });
}

void TFilesPage::PrepareMaxFiles(const QLocale& locale) {
    cbMaxFiles->clear();
    // The entry for all files must stay at index 0, where ApplyCaptions translates it again. Its
    // data is 0, while the others carry their limit; findData(1000) therefore selects index 2.
    cbMaxFiles->addItem(Tr("全部"), 0);
    for (int n : {100, 1000, 10000, 100000}) cbMaxFiles->addItem(locale.toString(n), n);
    cbMaxFiles->setCurrentIndex(cbMaxFiles->findData(1000));
}

void TFilesPage::ApplyCaptions() {
    lblFileSearchFilter->setText(Tr("搜索过滤:"));
    btnClear->setText(Tr("清除"));
    rbMatchFilename->setText(Tr("匹配文件名"));
    rbMatchFilename->setToolTip(Tr("(快速)"));
    rbMatchPath->setText(Tr("匹配路径"));
    rbMatchPath->setToolTip(Tr("(警告: 可能很慢!)"));
    cbLargestChanges->setText(Tr("Largest changes"));
    cbLargestChanges->setToolTip(Tr("The files that changed most since the compared scan"));
    lblMaxFilesToDisplay->setText(Tr("最多显示文件数:"));
    cbMaxFiles->setToolTip(Tr("(选择全部可能非常慢!)"));
    if (cbMaxFiles->count() > 0) cbMaxFiles->setItemText(0, Tr("全部"));
    // Makes the header ask the model for its headings again, which setting texts on the page's own
    // widgets does not do.
    emit FModel->headerDataChanged(Qt::Horizontal, 0, kFileColumnCount - 1);
}

// The search row stays open to typing during the page's own loads.
void TFilesPage::BusyChanged(bool busy) { panSearch->setEnabled(!busy || FBusy.Work() == TBusyWork::FileList); }

void TFilesPage::ResultChanged(const TNTFS_FILES* result) {
    // Asks for a stop only when a load is running; otherwise the flag is cleared and cannot cut
    // off a later load.
    FCancelLoad = FLoading;
    timFilter->stop();
    // Emptied before FScan changes, so SelectedItems cannot pair rows of the old list with the new
    // scan.
    FModel->Clear();
    FModel->SetMeasure(FResult.Measure());
    FScan = result;
    // Must be false before ComparisonChanged runs: that can reach BuildAgain, which would
    // otherwise start the timer just stopped.
    FListBuilt = false;
    // A new result comes without a comparison.
    ComparisonChanged();
    TotFilesNum = 0;
    TotFilesSize = 0;
    ShowFileListTotal();
    ShowSelectionInfo();
    sbFilesPanel[1]->clear();
    // The scan command still holds the busy state; the list is built once it has let go.
    if (result && tsFiles->isVisible()) QTimer::singleShot(0, this, [this] { PageShown(); });
}

std::vector<TItemRef> TFilesPage::SelectedItems(const TSelectOptions& options) const {
    if (!FScan) return {};
    return FileListSelection(*FModel, *FScan, *vstFiles->selectionModel(), options);
}

void TFilesPage::ShowSelectionInfo() {
    QItemSelectionModel* selection = vstFiles->selectionModel();
    const QModelIndex focused = selection->currentIndex();
    // The focused row counts as selected. Selecting it here emits selectionChanged and starts the
    // delay once more; the second pass finds the row selected and changes nothing, so this
    // settles.
    if (focused.isValid() && !selection->isRowSelected(focused.row(), focused.parent()))
        selection->select(focused, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sbFilesPanel[0]->setText(SelectionSummaryText(FModel->SelectionTotals(selection->selection()), FFormat));
}

// A right click on an unselected row makes it the only selected one.
void TFilesPage::ListContextMenu(QPoint at) {
    const QModelIndex row = vstFiles->indexAt(at);
    if (!row.isValid()) return;
    QItemSelectionModel* selection = vstFiles->selectionModel();
    if (!selection->isRowSelected(row.row(), row.parent())) {
        // The focus moves first, without touching the selection. If it stayed on the old row,
        // ShowSelectionInfo would select that row again next to the clicked one. A click inside an
        // existing selection skips this and keeps all its rows for the menu.
        selection->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        selection->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The position is relative to the viewport, not to the whole view with its header, so the
    // viewport must convert it.
    if (ContextMenuWanted) ContextMenuWanted(vstFiles->viewport()->mapToGlobal(at));
}

// Once a list was built its total shows, also when nothing matched.
void TFilesPage::ShowFileListTotal() {
    sbFilesPanel[2]->setText(FListBuilt ? FileListTotalText(TotFilesNum, TotFilesSize, FFormat) : QString());
}

// Just repaints; the rows stay in the model until the rebuild that TotalsChanged asks for.
void TFilesPage::ItemsRemoved() { vstFiles->viewport()->update(); }

// The list, its total and the selection summary are built again without the removed files.
void TFilesPage::TotalsChanged() { BuildAgain(); }

void TFilesPage::BuildAgain() {
    // A list that was not built yet has nothing to renew. On a visible page, calls close together
    // end in one rebuild: with calls at 0 and 200 ms the timer fires at 700 ms. On a hidden page
    // the list is merely marked as not built.
    if (!FScan || !FListBuilt) return;
    if (tsFiles->isVisible()) timFilter->start();
    else FListBuilt = false;
}

bool TFilesPage::ChangesListed() const { return cbLargestChanges->isChecked() && FResult.Rows().Compared(); }

void TFilesPage::ComparisonChanged() {
    const bool compared = FResult.Rows().Compared();
    const bool listed = ChangesListed();
    // The model receives the address of the result's own changes, so it must be given null as soon
    // as there is no comparison.
    FModel->SetChanges(compared ? &FResult.Rows().Changes() : nullptr);
    cbLargestChanges->setEnabled(compared);
    if (!compared && cbLargestChanges->isChecked()) {
        cbLargestChanges->setChecked(false);
        // setChecked does not emit clicked, so the handler is called by hand to bring back the
        // order by size. If a comparison remains and the box is ticked, the other branch rebuilds
        // the list from the new changes; unticked, the list stays as it is.
        cbLargestChangesClick();
    } else if (listed) {
        BuildAgain();
    }
}

void TFilesPage::MeasureChanged() {
    FModel->SetMeasure(FResult.Measure());
    BuildAgain();
}

// The changes come largest first; the whole list by size again when they go.
void TFilesPage::cbLargestChangesClick() {
    const bool changes = cbLargestChanges->isChecked();
    // Unticking returns to size, largest first, whatever column the user had sorted by before.
    FModel->SetSort(changes ? kFileColChange : kFileColSize, true);
    vstFiles->header()->setSortIndicator(FModel->SortColumn(), FModel->SortOrder());
    BuildAgain();
}

void TFilesPage::DisplayUnitChanged(TDisplayUnit) {
    // The status panels hold finished texts with the unit written into them, so these are composed
    // again; the list just needs a repaint.
    ShowSelectionInfo();
    ShowFileListTotal();
    vstFiles->viewport()->update();
}

void TFilesPage::FitStatusPanels(int windowWidth) {
    sbFilesPanel[0]->setFixedWidth(400);
    // The outer panels take 400 and 300, the path gets the rest: 300 in a window 1000 wide, and 0
    // at 700 or less, where the difference would turn negative.
    sbFilesPanel[1]->setFixedWidth(std::max(0, windowWidth - 700));
    sbFilesPanel[2]->setFixedWidth(300);
}

}  // namespace dorvale
