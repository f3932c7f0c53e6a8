/*
 * Builds the tree page and passes events between the view, the model and the navigator. View
 * signals and commands go to the model or navigator first, and the view is then scrolled, expanded
 * or repainted to match. The left status label describes the selection, and the right one shows
 * the path under the mouse. Detach must run while the view still exists.
 */
#include "tree_page.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStatusBar>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include "actions.h"
#include "header_arrow_style.h"
#include "item_selection.h"
#include "link_target.h"
#include "part_widgets.h"
#include "status_texts.h"
#include "tree_columns.h"
#include "tree_delegate.h"
#include "tree_navigation.h"
#include "tree_view_state.h"
#include "ui_text.h"
#include "value_format.h"

namespace dorvale {

namespace {


}  // namespace

// The order matters: setModel in SetUpView gives the view the selection model that the navigator
// keeps a reference to, and ConnectView then connects to that same selection model.
TTreePage::TTreePage(const TFormatContext& format) : FModel(std::make_unique<TFolderTreeModel>()) {
    FModel->SetFormat(format);
    BuildLayout();
    SetUpView(format.Locale);
    FNavigator = new TTreeNavigator(*FModel, *vst->selectionModel(), this);
    ConnectView();
    FModel->SetSortState(kInitialSortColumn, kInitialSortOrder);
    vst->header()->setSortIndicator(kInitialSortColumn, kInitialSortOrder);
}

TTreePage::~TTreePage() = default;

void TTreePage::BuildLayout() {
    tsTree = Named(new QWidget, "tsTree");
    auto* column = new QVBoxLayout(tsTree);
    column->setContentsMargins(0, 0, 0, 0);
    // Neither parented nor placed here: the view joins the page inside the body handed to
    // PlaceBody.
    vst = Named(new QTreeView, "vst");
    vst->setMinimumHeight(kMinTreeHeight);
    sbTree = Named(new QStatusBar, "sbTree");
    sbTree->setSizeGripEnabled(false);
    sbTreePanel0 = NamedLabel("sbTreePanel0");
    sbTreePanel0->setFixedWidth(300);
    sbTreePanel1 = NamedLabel("sbTreePanel1");
    sbTree->addWidget(sbTreePanel0);
    sbTree->addWidget(sbTreePanel1, 1);
    column->addWidget(sbTree);
}

void TTreePage::PlaceBody(QWidget* body) {
    // Index 0 puts the body above the status bar, and the stretch of 1 gives it the spare height.
    // The cast relies on BuildLayout having made this layout.
    static_cast<QVBoxLayout*>(tsTree->layout())->insertWidget(0, body, 1);
}

void TTreePage::SetUpView(const QLocale& locale) {
    // Comes first because the header has no sections to size or move until a model supplies the
    // columns.
    vst->setModel(FModel.get());
    QPalette colours = vst->palette();
    // The delegate fills its cells itself; the palette makes what the view draws around them, such
    // as the branch area, the same grey with or without focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, TTreeDelegate::kSelectionColour);
        colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
    }
    vst->setPalette(colours);
    // The view does not take ownership of a delegate, so the parent is what deletes it.
    vst->setItemDelegate(new TTreeDelegate(vst));
    // The view measures one row and uses that height for all, so no row may need to be taller than
    // the others.
    vst->setUniformRowHeights(true);
    vst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vst->setSelectionBehavior(QAbstractItemView::SelectRows);
    vst->setAllColumnsShowFocus(true);
    vst->setRootIsDecorated(true);
    vst->setExpandsOnDoubleClick(true);
    // Without tracking, the entered signals behind the path label would come only while a button
    // is held.
    vst->setMouseTracking(true);
    vst->setContextMenuPolicy(Qt::CustomContextMenu);
    vst->viewport()->installEventFilter(this);
    QHeaderView* header = vst->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    UseRowDirectionArrows(*header);
    header->setStretchLastSection(false);
    for (int c = 0; c < kTreeColumnCount; ++c) header->resizeSection(c, kTreeColumns[c].Width);
    header->resizeSection(kColModified, std::max(kTreeColumns[kColModified].Width, LongestDateWidth(*vst, locale)));
    // Visual positions in order of their targets, so earlier moves are not undone.
    for (int place = 0; place < kTreeColumnCount; ++place)
        for (int c = 0; c < kTreeColumnCount; ++c)
            if (kTreeColumns[c].Position == place) header->moveSection(header->visualIndex(c), place);
}

void TTreePage::ConnectView() {
    QHeaderView* header = vst->header();
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int c) {
        // The TViewState is a temporary that reads the live view and ends with this call, so the
        // model must not keep it.
        FModel->HeaderClick(c, TViewState(*vst));
        // The header flips its own arrow on a click, so the arrow is set again from the order the
        // model settled on.
        header->setSortIndicator(FModel->SortColumn(), FModel->SortOrder());
    });
    connect(vst, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { FModel->OnExpanded(index, TViewState(*vst)); });
    connect(vst->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ShowSelectionInfo(); });
    // The current row can move while the selection stays, as with a NoUpdate move, so both signals
    // are needed.
    connect(vst->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowSelectionInfo(); });
    connect(vst, &QAbstractItemView::entered, this,
            [this](const QModelIndex& index) { sbTreePanel1->setText(FModel->HotPathText(index)); });
    connect(vst, &QAbstractItemView::viewportEntered, this, [this] { sbTreePanel1->clear(); });
    connect(vst, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                const QModelIndex row = vst->indexAt(at);
                if (!row.isValid()) return;
                // Settles the selection before the callback, so the menu is built for the rows it
                // will act on.
                FNavigator->PrepareContextMenu(row);
                if (ContextMenuWanted) ContextMenuWanted(vst->viewport()->mapToGlobal(at));
            });
}

void TTreePage::ConnectCommands(const TActions& actions) {
    // Enter opens the row under the focus, not whatever has the keyboard elsewhere.
    vst->addAction(actions.actOpen);
    connect(actions.actSelectParent, &QAction::triggered, this, [this] {
        const QModelIndex parent = FNavigator->SelectParent();
        if (parent.isValid()) vst->scrollTo(parent);
    });
    connect(actions.actReselectChild, &QAction::triggered, this, [this] { FNavigator->ReselectChild(); });
    connect(FNavigator, &TTreeNavigator::ReselectChildEnabledChanged, actions.actReselectChild, &QAction::setEnabled);
    connect(actions.actResetTreeExpansion, &QAction::triggered, this, [this] {
        FNavigator->ResetTreeExpansion();
        // This closes the top folder as well, so it is opened again below. The navigator has no
        // access to the view, which is why both steps are here.
        vst->collapseAll();
        if (FModel->HasTree()) vst->expand(FModel->TopIndex());
    });
}

void TTreePage::ApplyCaptions() { vst->header()->viewport()->update(); }

void TTreePage::ResultChanged(const TNTFS_FILES* result) {
    // A new result does nothing yet; its rows arrive through ShowRows.
    if (!result) FModel->Clear();
}

void TTreePage::ShowRows(TTreeRows& rows) {
    FModel->ShowRows(rows);
    // Opened before sorting, so the view state given to SortTree already reports the top folder as
    // expanded.
    vst->expand(FModel->TopIndex());
    FModel->SortTree(TViewState(*vst));
}

std::vector<TItemRef> TTreePage::SelectedItems(const TSelectOptions& options) const {
    if (!FModel->HasTree()) return {};
    return TreeSelection(*FModel, *vst->selectionModel(), options);
}

void TTreePage::ItemsRemoved() { vst->viewport()->update(); }

void TTreePage::ShowChanges(TTreeChanges changes) {
    FModel->ShowChanges(std::move(changes));
    FModel->SortTree(TViewState(*vst));
    vst->viewport()->update();
}

void TTreePage::MeasureShown() {
    FModel->SortTree(TViewState(*vst));
    vst->viewport()->update();
}

void TTreePage::TotalsChanged() {
    vst->viewport()->update();
    // Repainting the rows does not touch the status label, so its text is made again.
    ShowSelectionInfo();
}

void TTreePage::DisplayUnitChanged(TDisplayUnit unit) {
    FModel->SetDisplayUnit(unit);
    vst->viewport()->update();
    ShowSelectionInfo();
}

void TTreePage::ShowSelectionInfo() {
    sbTreePanel0->setText(TreeSelectionInfoText(*FModel, *vst->selectionModel()));
}

void TTreePage::Detach() {
    // The navigator refers to the model and the view's selection model, so it goes first. The
    // model is cleared only once the view has let go of it. Tree commands must not fire
    // afterwards, as they use the navigator.
    delete FNavigator;
    FNavigator = nullptr;
    vst->setModel(nullptr);
    FModel->Clear();
}

bool TTreePage::eventFilter(QObject* watched, QEvent* event) {
    // Moving out of the widget altogether raises no viewportEntered, so the path is cleared here
    // too. The event still goes on to the view.
    if (watched == vst->viewport() && event->type() == QEvent::Leave) sbTreePanel1->clear();
    if (watched == vst->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = LinkHint(FModel->NodeOf(vst->indexAt(help->pos())));
        if (hint.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), hint, vst->viewport());
        // Consumed even without a hint, so the view's own tooltip handling never runs.
        return true;
    }
    return false;
}

// A symbolic link's row names its target; only a result on this machine has targets to read.
QString TTreePage::LinkHint(TNodeId node) const {
    const TNTFS_FILES* scan = FModel->Scan();
    // The tests run from left to right: the node and scan are checked before anything uses them,
    // and LinkTarget is reached only for folder rows with the reparse flag.
    if (node == kNoNode || !scan || !MountedHere(*scan) || FModel->Kind(node) != TRowKind::Folder) return {};
    if ((FModel->Node(node).Rec->DOSAttrib & kAttrReparsePoint) == 0) return {};
    const std::string target = LinkTarget(PathBytes(FModel->FullPath(node)));
    if (target.empty()) return {};
    // Two lines: the row's own path, then the label and target. An empty result from any step
    // above means no tooltip.
    return FModel->FullPath(node) + "\n" + Tr("链接到") + ": " + FromStd(target);
}

}  // namespace dorvale
