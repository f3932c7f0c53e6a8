#include "folder_refresh_command.h"

#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <vector>

#include "actions.h"
#include "folder_refresh.h"
#include "scan_result.h"
#include "top_panel.h"
#include "tree_page.h"
#include "ui_text.h"
#include "work_while_events_run.h"

namespace dorvale {

namespace {

bool IsPlainF5(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F5 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// What the walk's thread reports; the UI thread shows it between its waits.
struct TRefreshProgress {
    std::atomic<int32_t> Percent{0};
    std::atomic<int64_t> Files{0};
    std::atomic<int64_t> Folders{0};
};

}  // namespace

void SelectFolderRow(TTreePage& tree, const TMFT_RECORD& folder) {
    TFolderTreeModel& model = tree.Model();
    std::vector<const TMFT_RECORD*> chain;
    for (const TMFT_RECORD* r = &folder; r && r != model.RootRecord(); r = r->ParentMFTRec) chain.push_back(r);
    QModelIndex at = model.TopIndex();
    for (auto it = chain.rbegin(); it != chain.rend() && at.isValid(); ++it) {
        // Opening a row sorts its children, so they are looked at only after.
        tree.View()->expand(at);
        QModelIndex next;
        for (int row = 0; row < model.rowCount(at) && !next.isValid(); ++row) {
            const QModelIndex child = model.index(row, 0, at);
            const TNodeId node = model.NodeOf(child);
            if (model.Kind(node) == TRowKind::Folder && model.Node(node).Rec == *it) next = child;
        }
        at = next;
    }
    if (!at.isValid()) return;
    tree.View()->setCurrentIndex(at);
    tree.View()->scrollTo(at);
}

TFolderRefreshCommand::TFolderRefreshCommand(const TActions& actions, TBusyState& busy, const TFormatContext& format,
                                             TScanResult& result, TTreePage& tree, TTopPanel& top,
                                             TRefreshLinks links)
    : FActions(actions), FBusy(busy), FFormat(format), FResult(result), FTree(tree), FTop(top),
      FLinks(std::move(links)) {
    connect(FActions.actRefreshFolder, &QAction::triggered, this, [this] { Run(); });
    FTree.View()->installEventFilter(this);
    UpdateEnabled();
}

void TFolderRefreshCommand::ApplyCaptions() { FActions.actRefreshFolder->setText(Tr("Refresh Folder")); }

void TFolderRefreshCommand::ResultChanged(const TNTFS_FILES* result) {
    FShown = result;
    UpdateEnabled();
}

void TFolderRefreshCommand::BusyChanged(bool) { UpdateEnabled(); }

// A walk's folders are walked again; a volume or an image is read again whole.
void TFolderRefreshCommand::UpdateEnabled() {
    const bool refreshable = FShown && (FShown->Traits().Walked || FShown->Traits().CanBeDumped);
    FActions.actRefreshFolder->setEnabled(refreshable && !FBusy.Busy());
}

// F5 is the window's Scan; while the tree holds a selected folder it refreshes that folder.
bool TFolderRefreshCommand::eventFilter(QObject* watched, QEvent* event) {
    const bool ours = (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
                      IsPlainF5(event) && FActions.actRefreshFolder->isEnabled() && SelectedFolder();
    if (!ours) return QObject::eventFilter(watched, event);
    event->accept();
    if (event->type() == QEvent::KeyPress) Run();
    return true;
}

TMFT_RECORD* TFolderRefreshCommand::SelectedFolder() const {
    if (!FShown || FResult.Empty()) return nullptr;
    for (const TItemRef& item : FTree.SelectedItems({})) {
        if (!item.Folder || !item.Rec) continue;
        const auto& list = FResult.Scan()->FileList();
        const auto at = std::find(list.begin(), list.end(), item.Rec);
        return at != list.end() ? *at : nullptr;
    }
    return nullptr;
}

void TFolderRefreshCommand::Run() {
    if (!FShown || FBusy.Busy() || !FActions.actRefreshFolder->isEnabled()) return;
    TMFT_RECORD* folder = SelectedFolder();
    // The top folder walked again is the whole scan again.
    if (!FShown->Traits().Walked || (folder && !folder->ParentMFTRec)) {
        FLinks.RescanWhole();
        return;
    }
    if (folder && !folder->Deleted) Refresh(*folder);
}

// The busy state stays held until the new rows are shown, so nothing that waits for the
// work to end (closing, a new scan) runs between the walk and its use.
void TFolderRefreshCommand::Refresh(TMFT_RECORD& folder) {
    TFolderRefresh refresh(*FShown, folder, FLinks.WalkOptions());
    std::atomic<bool> cancel{false};
    const TBusyState::TGuard busy(FBusy, [&cancel] { cancel = true; });
    TScanJob job;
    job.Cancel = &cancel;
    QElapsedTimer clock;
    clock.start();
    if (!WalkWhileEventsRun(refresh, job) || cancel) {
        FTop.lblStatus->setText(job.Failed ? ErrorStatus(job.Error) : Tr("Refresh cancelled"));
        return;
    }
    FLinks.LetGo();
    // A folder removed while it was walked stays removed.
    const bool applied = FResult.ApplyRefresh(refresh);
    FLinks.Show(applied ? folder : *FResult.Top());
    FTop.lblStatus->setText(CompletedStatus(clock.elapsed(), false, job.Warnings, FFormat.Locale));
}

bool TFolderRefreshCommand::WalkWhileEventsRun(TFolderRefresh& refresh, TScanJob& job) {
    TRefreshProgress progress;
    job.OnProgress = [&progress](int32_t percent, int64_t files, int64_t folders) {
        progress.Percent = percent;
        progress.Files = files;
        progress.Folders = folders;
    };
    FTop.ProgressBar1->setMaximum(100);
    FTop.ProgressBar1->setValue(0);
    return RunWhileEventsRun([&] { return refresh.Walk(job); }, [&] {
        const int percent = std::clamp(progress.Percent.load(), 0, 100);
        if (!FThrottle.Pass(percent, FTop.ProgressBar1->value(), TProgressThrottle::TClock::now())) return;
        FTop.ProgressBar1->setValue(percent);
        FTop.lblStatus->setText(ScanningStatus(progress.Folders.load(), progress.Files.load(), FFormat.Locale));
    });
}

}  // namespace dorvale
