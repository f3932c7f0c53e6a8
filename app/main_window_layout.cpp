// Building the window's own panels and the tree page, and placing the parts' widgets.
// Captions come later from ApplyCaptions.
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "logo.h"
#include "main_window.h"
#include "part_widgets.h"

namespace dorvale {

namespace {

// The widest texts the drive labels show.
const QString kWidestSize = QStringLiteral("1,023.99 MB");
const QString kWidestShare = QStringLiteral("(100.00%)");
// Until the treemap draws something it only needs its minimum; the tree takes the rest.
constexpr int kTreeHeightShare = 600;

}  // namespace

QWidget* TfrmDorvaleMain::CreateTopPanel() {
    panTop = NamedPanel("panTop");
    auto* row = new QHBoxLayout(panTop);

    auto* scanColumn = new QVBoxLayout;
    auto* pick = new QHBoxLayout;
    lblSelect = NamedLabel("lblSelect");
    cbDrive = Named(new QComboBox, "cbDrive");
    cbDrive->setMinimumWidth(320);
    cbDrive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnScan = Named(new QPushButton, "btnScan");
    btnCancel = Named(new QPushButton, "btnCancel");
    btnCancel->hide();
    pick->addWidget(lblSelect);
    pick->addWidget(cbDrive, 1);
    pick->addWidget(btnScan);
    pick->addWidget(btnCancel);
    ProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    lblStatus = NamedLabel("lblStatus");
    scanColumn->addLayout(pick);
    scanColumn->addWidget(ProgressBar1);
    scanColumn->addWidget(lblStatus);
    row->addLayout(scanColumn, 3);

    auto* info = new QGridLayout;
    lblSelection = NamedLabel("lblSelection");
    lblDrive = NamedLabel("lblDrive");
    lblDriveSerial = NamedLabel("lblDriveSerial");
    lblTotal_Space = NamedLabel("lblTotal_Space");
    lblTotalSpace = NamedLabel("lblTotalSpace");
    lblSpace_Used = NamedLabel("lblSpace_Used");
    lblSpaceUsed = NamedLabel("lblSpaceUsed");
    lblSpaceUsedPerc = NamedLabel("lblSpaceUsedPerc");
    lblSpace_Free = NamedLabel("lblSpace_Free");
    lblSpaceFree = NamedLabel("lblSpaceFree");
    lblSpaceFreePerc = NamedLabel("lblSpaceFreePerc");
    for (QLabel* value : {lblTotalSpace, lblSpaceUsed, lblSpaceFree}) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(kWidestSize));
    }
    // The shares stay readable when the window is at its smallest.
    for (QLabel* share : {lblSpaceUsedPerc, lblSpaceFreePerc})
        share->setMinimumWidth(share->fontMetrics().horizontalAdvance(kWidestShare));
    info->addWidget(lblSelection, 0, 0);
    info->addWidget(lblDrive, 0, 1);
    info->addWidget(lblDriveSerial, 0, 2);
    info->addWidget(lblTotal_Space, 1, 0);
    info->addWidget(lblTotalSpace, 1, 1);
    info->addWidget(lblSpace_Used, 2, 0);
    info->addWidget(lblSpaceUsed, 2, 1);
    info->addWidget(lblSpaceUsedPerc, 2, 2);
    info->addWidget(lblSpace_Free, 3, 0);
    info->addWidget(lblSpaceFree, 3, 1);
    info->addWidget(lblSpaceFreePerc, 3, 2);
    info->setColumnStretch(2, 1);
    row->addLayout(info, 2);

    auto* brand = new QVBoxLayout;
    Image1 = NamedLabel("Image1");
    Image1->setPixmap(DorvaleLogo(48));
    Image1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblDorvale = NamedLabel("lblDorvale");
    lblDorvale->setAlignment(Qt::AlignRight);
    brand->addWidget(Image1);
    brand->addWidget(lblDorvale);
    brand->addStretch();
    row->addLayout(brand);
    return panTop;
}

QWidget* TfrmDorvaleMain::CreateTreePage() {
    tsTree = Named(new QWidget, "tsTree");
    auto* column = new QVBoxLayout(tsTree);
    column->setContentsMargins(0, 0, 0, 0);
    spTreemap = Named(new QSplitter(Qt::Vertical), "spTreemap");
    spTreemap->setChildrenCollapsible(false);
    spExt = Named(new QSplitter(Qt::Horizontal), "spExt");
    spExt->setChildrenCollapsible(false);
    vst = Named(new QTreeView, "vst");
    vst->setMinimumHeight(60);
    spExt->addWidget(vst);
    spExt->addWidget(FFileTypes->Widget());
    spExt->setStretchFactor(0, 1);
    spExt->setSizes({800, 442});
    spTreemap->addWidget(spExt);
    spTreemap->addWidget(FTreemap->Widget());
    spTreemap->setStretchFactor(0, 1);
    spTreemap->setStretchFactor(1, 0);
    if (!FTreemap->HoldsPicture()) spTreemap->setSizes({kTreeHeightShare, TTreemapPanel::kEmptyHeight});
    sbTree = Named(new QStatusBar, "sbTree");
    sbTree->setSizeGripEnabled(false);
    sbTreePanel0 = NamedLabel("sbTreePanel0");
    sbTreePanel0->setFixedWidth(300);
    sbTreePanel1 = NamedLabel("sbTreePanel1");
    sbTree->addWidget(sbTreePanel0);
    sbTree->addWidget(sbTreePanel1, 1);
    column->addWidget(spTreemap, 1);
    column->addWidget(sbTree);
    return tsTree;
}

}  // namespace dorvale
