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

// Until the treemap draws something it only needs its minimum; the tree takes the rest.
constexpr int kTreeHeightShare = 600;

}  // namespace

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
