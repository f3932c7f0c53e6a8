// Building the main window's panels and pages. Captions come later from ApplyCaptions.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "header_model.h"
#include "logo.h"
#include "main_window.h"

namespace dorvale {

namespace {

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QLabel* NamedLabel(const char* name) { return Named(new QLabel, name); }

// The widest texts the drive labels show.
const QString kWidestSize = QStringLiteral("1,023.99 MB");
const QString kWidestShare = QStringLiteral("(100.00%)");
// Until the treemap draws something it only needs its minimum; the tree takes the rest.
constexpr int kTreeHeightShare = 600;
constexpr int kEmptyTreemapHeight = 20;

QFrame* NamedPanel(const char* name) {
    auto* panel = Named(new QFrame, name);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

QLabel* Paragraph(const char* name) {
    auto* label = NamedLabel(name);
    label->setWordWrap(true);
    return label;
}

QLabel* Heading(const char* name) {
    auto* label = NamedLabel(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    return label;
}

}  // namespace

QWidget* TfrmDorvaleMain::CreateWarningPanel() {
    panWarning = NamedPanel("panWarning");
    auto* row = new QHBoxLayout(panWarning);
    imWarning = NamedLabel("imWarning");
    imWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lblWarning = Paragraph("lblWarning");
    btnRestart = Named(new QPushButton, "btnRestart");
    cbDontShowWarning = Named(new QCheckBox, "cbDontShowWarning");
    row->addWidget(imWarning);
    row->addWidget(lblWarning, 1);
    row->addWidget(btnRestart);
    row->addWidget(cbDontShowWarning);
    return panWarning;
}

QWidget* TfrmDorvaleMain::CreateUpdatePanel() {
    panUpdateAvailable = NamedPanel("panUpdateAvailable");
    auto* row = new QHBoxLayout(panUpdateAvailable);
    lblUpdateAvailable = NamedLabel("lblUpdateAvailable");
    btnViewUpdate = Named(new QPushButton, "btnViewUpdate");
    btnDismiss = Named(new QPushButton, "btnDismiss");
    row->addWidget(lblUpdateAvailable, 1);
    row->addWidget(btnViewUpdate);
    row->addWidget(btnDismiss);
    panUpdateAvailable->hide();
    return panUpdateAvailable;
}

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
    panExt = NamedPanel("panExt");
    auto* extColumn = new QVBoxLayout(panExt);
    extColumn->setContentsMargins(0, 0, 0, 0);
    vstExt = Named(new QTreeView, "vstExt");
    FExtHeader = new THeaderModel(this);
    vstExt->setModel(FExtHeader);
    vstExt->setRootIsDecorated(false);
    extColumn->addWidget(vstExt);
    spExt->addWidget(vst);
    spExt->addWidget(panExt);
    spExt->setStretchFactor(0, 1);
    spExt->setSizes({800, 442});
    panTreemap = NamedPanel("panTreemap");
    panTreemap->setMinimumHeight(kEmptyTreemapHeight);
    spTreemap->addWidget(spExt);
    spTreemap->addWidget(panTreemap);
    spTreemap->setStretchFactor(0, 1);
    spTreemap->setStretchFactor(1, 0);
    spTreemap->setSizes({kTreeHeightShare, kEmptyTreemapHeight});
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

QWidget* TfrmDorvaleMain::CreateFilesPage() {
    tsFiles = Named(new QWidget, "tsFiles");
    auto* column = new QVBoxLayout(tsFiles);
    column->setContentsMargins(0, 0, 0, 0);
    panSearch = Named(new QWidget, "panSearch");
    auto* row = new QHBoxLayout(panSearch);
    lblFileSearchFilter = NamedLabel("lblFileSearchFilter");
    edFileSearch = Named(new QLineEdit, "edFileSearch");
    btnClear = Named(new QPushButton, "btnClear");
    rbMatchFilename = Named(new QRadioButton, "rbMatchFilename");
    rbMatchFilename->setChecked(true);
    rbMatchPath = Named(new QRadioButton, "rbMatchPath");
    lblMaxFilesToDisplay = NamedLabel("lblMaxFilesToDisplay");
    cbMaxFiles = Named(new QComboBox, "cbMaxFiles");
    row->addWidget(lblFileSearchFilter);
    row->addWidget(edFileSearch, 1);
    row->addWidget(btnClear);
    row->addWidget(rbMatchFilename);
    row->addWidget(rbMatchPath);
    row->addSpacing(20);
    row->addWidget(lblMaxFilesToDisplay);
    row->addWidget(cbMaxFiles);
    vstFiles = Named(new QTreeView, "vstFiles");
    FFilesHeader = new THeaderModel(this);
    vstFiles->setModel(FFilesHeader);
    vstFiles->setRootIsDecorated(false);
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
    return tsFiles;
}

QWidget* TfrmDorvaleMain::CreateAboutPage() {
    tsAbout = Named(new QWidget, "tsAbout");
    auto* outer = new QVBoxLayout(tsAbout);
    auto* panAbout = NamedPanel("panAbout");
    outer->addWidget(panAbout);
    auto* column = new QVBoxLayout(panAbout);
    auto* brand = new QHBoxLayout;
    Image2 = NamedLabel("Image2");
    Image2->setPixmap(DorvaleLogo(64));
    lblAboutProduct = Heading("lblAboutProduct");
    brand->addWidget(Image2);
    brand->addWidget(lblAboutProduct, 1);
    lblAboutHeading1 = Heading("lblAboutHeading1");
    lblPara1 = Paragraph("lblPara1");
    lblPara2 = Paragraph("lblPara2");
    lblAboutHeading2 = Heading("lblAboutHeading2");
    lblPara3 = Paragraph("lblPara3");
    lblPara4 = Paragraph("lblPara4");
    column->addLayout(brand);
    for (QLabel* label : {lblAboutHeading1, lblPara1, lblPara2, lblAboutHeading2, lblPara3, lblPara4})
        column->addWidget(label);
    column->addStretch();
    return tsAbout;
}

}  // namespace dorvale
