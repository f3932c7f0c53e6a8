#include "main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "elevation.h"
#include "ui_text.h"
#include "window_placement.h"

namespace dorvale {

namespace {

const QString kProductName = QStringLiteral("Dorvale v3.10");
constexpr int kTreeHeightShare = 600;

QString ProductText() { return kProductName + " (" + Tr("64 bit") + ")"; }

}  // namespace

TfrmDorvaleMain::TfrmDorvaleMain(const TArguments& args, const TStartState& start, TWindowServices services,
                                 QWidget* parent)
    : QMainWindow(parent), FArgs(args), FStart(start), FServices(std::move(services)) {
    setObjectName("frmDorvaleMain");
    FFormat.Locale = QLocale();
    FFormat.Translate = [](const QString& key) { return Tr(key.toStdString()); };
    FFormat.TranslatePlural = [](const QString& singular, const QString& plural, int64_t n) {
        return FromStd(TranslatePlural(singular.toStdString(), plural.toStdString(), n));
    };

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(4, 4, 4, 4);
    // A copy run from where it was built would point the file manager into that folder.
    A = TActions::Create(this, FStart.RunAsAdminAtStart, FServices.InstalledCopy);
    CreateParts();
    column->addWidget(FWarning->Widget());
    column->addWidget(FUpdate->Widget());
    column->addWidget(FTop->Widget());
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName("PageControl1");
    PageControl1->addTab(FTree->Widget(), QString());
    PageControl1->addTab(FFilesPage->Widget(), QString());
    PageControl1->addTab(FAboutPage->Widget(), QString());
    column->addWidget(PageControl1, 1);
    setCentralWidget(central);
    CreateMenus();
    ConnectCommands();
    // The window sees every key before the focused control does.
    qApp->installEventFilter(this);

    // Creation proper.
    // A dark colour scheme keeps its own background.
    if (palette().color(QPalette::Window).lightness() >= 64)
        FTop->Widget()->setStyleSheet(
            "#panTop { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #dbe8fb, stop:1 #ffffff); }");
    ApplyCaptions();
    setWindowTitle(kProductName);
    FTop->lblDorvale->setText(ProductText());
    // The drive labels show the recounted totals too.
    FResult.Listen([this](TResultChange change) {
        if (change == TResultChange::Totals) ShowDriveInfo();
    });
    PageControl1->setCurrentWidget(FTree->Widget());
    FTop->FillDriveList();
    FTop->DrivesRefreshed = [this] { ShowDriveInfo(); };
    FTop->WatchMountTable();

    setMinimumSize(865, 250);
    resize(1264, 601 + menuBar()->sizeHint().height());
    CentreOnPrimaryScreen(*this);
}

TfrmDorvaleMain::~TfrmDorvaleMain() {
    qApp->removeEventFilter(this);
    // A scan still running ends before anything it reports to goes.
    FRun.reset();
    FScanBusy.reset();
    FCompare->EndRun();
    FTree->Detach();
    NotifyResult(nullptr);
    FResult.Clear();
    // The parts' handlers must not outlive the parts, so their widgets go first.
    delete takeCentralWidget();
}

// Where a new view plugs in: it becomes a part here, in creation order, and its widget is
// placed by the layout; from then on it hears captions, the busy state and the result.
void TfrmDorvaleMain::CreateParts() {
    FSettings = std::make_unique<TSettingsHost>(*this, SettingsBindings());
    const bool administrator = FServices.IsAdministrator(true);
    // Only a shown notice names the device, so an administrator's start lists no drives for it.
    FWarning = std::make_unique<TWarningPanel>(
        A, administrator,
        administrator || !FServices.ListDrives ? std::string() : AdministratorTestDevice(FServices.ListDrives()));
    FUpdate = std::make_unique<TUpdateHost>(
        A, [this](const QString& text, TMsgDlgType kind) { ShowMessageDlg(text, kind, TMsgDlgBtn::OK); });
    FTop = std::make_unique<TTopPanel>(FServices, FFormat, FStart.ElevationFailed);
    FTreemap = std::make_unique<TTreemapPanel>(A, FFormat, FResult);
    FFileTypes = std::make_unique<TFileTypesPanel>(A, FFormat, FResult, FTreemap->FileColors());
    FTree = std::make_unique<TTreePage>(FFormat);
    FTree->PlaceBody(BuildSplitters());
    FFileTypes->ServeIconsTo(*FTree->View());
    FTreemap->AttachTree(*FTree);
    FZoom = std::make_unique<TTreemapZoom>(A, *FTreemap, *FTree);
    FFilesPage = std::make_unique<TFilesPage>(FFormat, FBusy, FResult);
    FFileTypes->ServeIconsTo(*FFilesPage->List());
    FAboutPage = std::make_unique<TAboutPage>(ProductText());
    FMonitor = std::make_unique<TMonitorHost>(*FTree, FResult, FBusy);
    FItemActions = std::make_unique<TItemActionsHost>(A, FBusy, FFormat, this, [this]() -> const TItemSource& {
        if (PageControl1 && PageControl1->currentWidget() == FFilesPage->Widget()) return *FFilesPage;
        return *FTree;
    });
    // Each view's menu acts on that view's selection.
    FTree->ContextMenuWanted = [this](QPoint at) { FItemActions->ShowSelectionContextMenu(*FTree, at, true); };
    FFilesPage->ContextMenuWanted = [this](QPoint at) { FItemActions->ShowSelectionContextMenu(*FFilesPage, at); };
    FTreemap->ContextMenuWanted = [this](QPoint at) {
        FItemActions->ShowSelectionContextMenu(*FTreemap, at, false, {A.actZoomIn, A.actZoomOut, A.actZoomToRoot});
    };
    // The zoom settles the map's root before the map draws.
    FParts.Add({FSettings.get(), FWarning.get(), FUpdate.get(), FTop.get(), FZoom.get(), FTreemap.get(), FFileTypes.get(),
                FTree.get(), FFilesPage.get(), FAboutPage.get(), FMonitor.get(), FItemActions.get()});
    const auto message = [this](const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
        return ShowMessageDlg(text, kind, buttons);
    };
    FShell = std::make_unique<TShellIntegration>(
        A, *FTop, FBusy, FServices, message, [this] { return FCurrentDrive; }, [this] { close(); }, this);
    FDump = std::make_unique<TMftDumpCommand>(A, *FTop, FBusy, FServices, FFormat, message, this);
    FDump->DialogFolder = &FDialogFolder;
    TCompareLinks compare;
    compare.DialogOwner = this;
    compare.Status = FTop->lblStatus;
    compare.Progress = FTop->ProgressBar1;
    compare.EarlierScans = [this] { return EarlierScans(); };
    compare.OtherTarget = [this] { return OtherScanTarget(); };
    compare.ShowChanges = [this](TTreeChanges changes) {
        FTree->ShowChanges(std::move(changes));
        FResult.ChangesReplaced();
        FTreemap->ComparisonChanged();
        FFilesPage->ComparisonChanged();
    };
    compare.Result = &FResult;
    FCompare = std::make_unique<TComparePart>(A, FBusy, FFormat, std::move(compare));
    FTop->btnCompareWith->setDefaultAction(A.actCompareWith);
    FExclude = std::make_unique<TExcludePart>(A, this);
    TRefreshLinks refresh;
    refresh.WalkOptions = [this] {
        TWalkOptions walk;
        walk.Calls = FServices.WalkCalls;
        walk.Exclude = FExclude->Exclusion();
        return walk;
    };
    refresh.RescanWhole = [this] { RescanWhole(); };
    refresh.LetGo = [this] { NotifyResult(nullptr); };
    refresh.Show = [this](const TMFT_RECORD& folder) { ShowRefreshed(folder); };
    FRefresh = std::make_unique<TFolderRefreshCommand>(A, FBusy, FFormat, FResult, *FTree, *FTop, std::move(refresh));
    FParts.Add({FShell.get(), FDump.get(), FCompare.get(), FExclude.get(), FRefresh.get()});
    FBusy.Observe([this](bool busy) { EnableLongWork(!busy); });
    FParts.Follow(FResult, FBusy);
}

// The parts these reach exist by the time the settings are first restored.
TSettingsBindings TfrmDorvaleMain::SettingsBindings() {
    TSettingsBindings b;
    b.Path = FServices.SettingsPath;
    b.LanguageCode = [this] { return FStart.LanguageCode; };
    b.Palette = [this] { return FTreemap->FileColors().Palette(); };
    b.SetPalette = [this](const TTypePalette& palette) { FTreemap->FileColors().SetPalette(palette); };
    b.LastUpdateCheck = {[this] { return FUpdate->LastUpdateCheck(); },
                         [this](const int64_t& day) { FUpdate->SetLastUpdateCheck(day); }};
    b.UpdateEndpoint = {[this] { return FUpdate->UpdateEndpoint().toStdString(); },
                        [this](const std::string& address) { FUpdate->SetUpdateEndpoint(QString::fromStdString(address)); }};
    b.HistoryScansPerTarget = {[this] { return int64_t{FHistoryLimits.ScansPerTarget}; },
                               [this](const int64_t& n) {
                                   FHistoryLimits.ScansPerTarget = static_cast<int>(std::clamp<int64_t>(n, 1, 1000));
                               }};
    b.HistoryMegabytes = {[this] { return static_cast<int64_t>(FHistoryLimits.TotalBytes >> 20); },
                          [this](const int64_t& mb) {
                              const int64_t megabytes = std::clamp<int64_t>(mb, 1, int64_t{1} << 30);
                              FHistoryLimits.TotalBytes = static_cast<uint64_t>(megabytes) << 20;
                          }};
    b.ExcludePatterns = {[this] { return FExclude->Patterns().toStdString(); },
                         [this](const std::string& text) { FExclude->SetPatterns(QString::fromStdString(text)); }};
    b.Restored = [this] {
        actDisplayUnitExecute();
        FWarning->ApplyVisibility();
    };
    b.Warn = [this](const QString& text) { FTop->lblStatus->setText(text); };
    return b;
}

void TfrmDorvaleMain::SaveSettingsNow() { FSettings->SaveSettingsNow(); }

// The tree beside the file types, both above the treemap; the window owns the splitters.
QWidget* TfrmDorvaleMain::BuildSplitters() {
    spTreemap = new QSplitter(Qt::Vertical);
    spTreemap->setObjectName("spTreemap");
    spTreemap->setChildrenCollapsible(false);
    auto* spExt = new QSplitter(Qt::Horizontal);
    spExt->setObjectName("spExt");
    spExt->setChildrenCollapsible(false);
    spExt->addWidget(FTree->View());
    spExt->addWidget(FFileTypes->Widget());
    spExt->setStretchFactor(0, 1);
    spExt->setSizes({800, 442});
    spExt->setMinimumHeight(TTreemapPanel::kMinTreeAreaHeight);
    spTreemap->addWidget(spExt);
    spTreemap->addWidget(FTreemap->Widget());
    spTreemap->setStretchFactor(0, 1);
    spTreemap->setStretchFactor(1, 0);
    spTreemap->setSizes({kTreeHeightShare, TTreemapPanel::kInitialHeight});
    return spTreemap;
}

// The tree keeps a usable height however the treemap's splitter was dragged.
void TfrmDorvaleMain::KeepTreeHeight() {
    const int least = TTreePage::kMinTreeHeight;
    const QList<int> sizes = spTreemap->sizes();
    if (sizes.size() == 2 && sizes[0] < least && sizes[0] + sizes[1] > least)
        spTreemap->setSizes({least, sizes[0] + sizes[1] - least});
}

void TfrmDorvaleMain::ShowDriveInfo() { FTop->ShowDriveInfo(FCurrentDrive, FResult.Top()); }

// The commands that start long work wait until none runs.
void TfrmDorvaleMain::EnableLongWork(bool enabled) {
    for (QAction* command : {A.actScan, A.actSelectFolder, A.miDumpMFT, A.actRestartAsAdmin}) command->setEnabled(enabled);
}

// A new result is shown by the scan command itself, in its order.
void TfrmDorvaleMain::NotifyResult(const TNTFS_FILES* result) { FParts.ResultChanged(result); }

int TfrmDorvaleMain::ShowMessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
    return ShowTaskMessage(this, text, kind, buttons);
}

void TfrmDorvaleMain::ShowTreeSelectionInfo() { FTree->ShowSelectionInfo(); }

void TfrmDorvaleMain::actDisplayUnitExecute() {
    const QAction* checked = A.DisplayGroup->checkedAction();
    const auto actions = A.DisplayGroup->actions();
    FFormat.Unit = static_cast<TDisplayUnit>(actions.indexOf(const_cast<QAction*>(checked)));
    FParts.DisplayUnitChanged(FFormat.Unit);
    ShowDriveInfo();
}

// The views read the measure from the result; each is shown the change in its own way.
void TfrmDorvaleMain::actSizeOnDiskExecute() {
    FResult.SetMeasure(A.actSizeOnDisk->isChecked() ? TSizeMeasure::Allocation : TSizeMeasure::Size);
    FTree->MeasureShown();
    FTreemap->MeasureChanged();
    FFilesPage->MeasureChanged();
    FFileTypes->TotalsChanged();
}

void TfrmDorvaleMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    if (!FSettingsRestored) {
        FSettingsRestored = true;
        FSettings->Restore();
        FUpdate->CheckForUpdates(false, false);
        // After the event, so that the window is on the screen while the scan runs.
        QTimer::singleShot(0, this, [this] { ScanCommandLineTarget(); });
    }
    ShowDriveInfo();
    FWarning->ApplyVisibility();
    FShell->WindowShown();
}

// Once per start: what the user does afterwards is never undone by a later activation.
void TfrmDorvaleMain::ScanCommandLineTarget() {
    const std::string a = AbsoluteFolder(GetPlainArgument(FArgs, 1));
    std::error_code ec;
    if (a.empty() || !std::filesystem::exists(a, ec)) return;
    if (std::filesystem::is_directory(a, ec)) {
        const int drive = FTop->FindDriveEntry(a);
        FTop->cbDrive->setCurrentIndex(drive >= 0 ? drive : FTop->FindFolderEntry());
    } else {
        FTop->cbDrive->setCurrentIndex(FTop->FindDumpEntry());
    }
    actScanExecute(TScanSender::None);
}

void TfrmDorvaleMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    KeepTreeHeight();
    FFilesPage->FitStatusPanels(width());
}

void TfrmDorvaleMain::closeEvent(QCloseEvent* event) {
    if (FBusy.Busy()) {
        // Work is running below this handler; stop it and close once it has unwound.
        event->ignore();
        FBusy.WhenIdle([this] { QTimer::singleShot(0, this, &QWidget::close); });
        return;
    }
    FSettings->SaveOnClose();
    event->accept();
}

bool TfrmDorvaleMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The key reaches the focused widget first; later deliveries to its parents are repeats.
        QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (watched == first && first->window() == this && (key->modifiers() & Qt::KeypadModifier)) {
            QAction* command = key->key() == Qt::Key_Slash ? A.actSelectParent
                               : key->key() == Qt::Key_Asterisk ? A.actReselectChild
                                                                : nullptr;
            // Once the command ran, the key must not go on to the tree's type-ahead search
            // or its expand-all, which would undo what the command just selected.
            if (command && command->isEnabled()) {
                command->trigger();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace dorvale
