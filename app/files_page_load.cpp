// Building the file list: the search row's debounce timer, the page becoming visible, typing
// in the list, and LoadFileList with its two searches.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include "busy_state.h"
#include "change_list.h"
#include "file_search.h"
#include "files_page.h"
#include "scan_result.h"
#include "size_order.h"
#include "ui_text.h"
#include "work_while_events_run.h"

namespace dorvale {

namespace {

std::u16string ToU16(const QString& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())); }

}  // namespace

void TFilesPage::edFileSearchChange() {
    if (panSearch->isEnabled() && FListBuilt) timFilter->start();
}

void TFilesPage::timFilterTimer() {
    if (!FListBuilt) {
        timFilter->stop();
    } else if (FLoading) {
        FCancelLoad = true;
    } else {
        timFilter->stop();
        LoadFileList();
    }
}

void TFilesPage::PageShown() {
    if (!tsFiles->isVisible()) return;
    if (!FListBuilt) LoadFileList();
    edFileSearch->setFocus();
}

// A load interrupted by leaving the page is built again by the timer.
void TFilesPage::PageHidden() {
    if (!FLoading) return;
    FCancelLoad = true;
    timFilter->start();
}

void TFilesPage::ListKeyPressed(const QString& text) {
    if (!panSearch->isEnabled() || text.isEmpty() || text <= QStringLiteral(" ")) return;
    edFileSearch->setText(edFileSearch->text() + text);
    edFileSearch->setFocus();
    edFileSearch->deselect();
    edFileSearch->setCursorPosition(static_cast<int>(edFileSearch->text().size()));
}

bool TFilesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tsFiles && event->type() == QEvent::Show) PageShown();
    if (watched == tsFiles && event->type() == QEvent::Hide) PageHidden();
    if (watched == vstFiles && event->type() == QEvent::KeyPress)
        ListKeyPressed(static_cast<QKeyEvent*>(event)->text());
    if (watched != edFileSearch || event->type() != QEvent::ShortcutOverride) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) return false;
    event->accept();
    return true;
}

void TFilesPage::LoadFileList() {
    if (!FScan || FLoading || FBusy.Busy()) return;
    const int32_t max = EffectiveMax(cbMaxFiles->currentData().toInt());
    FCancelLoad = false;
    FLoading = true;
    const TBusyState::TGuard busy(FBusy, [this] { FCancelLoad = true; }, TBusyWork::FileList);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Also when a search throws: the page must not stay busy.
    struct TLoadEnd {
        bool& Busy;
        ~TLoadEnd() {
            QApplication::restoreOverrideCursor();
            Busy = false;
        }
    } loadEnd{FLoading};
    LetWindowEventsRun();
    const std::shared_ptr<const TSizeOrderIndex> index = FResult.SizeOrder();
    sbFilesPanel[2]->setText(Tr("正在加载文件列表..."));
    FModel->Clear();
    LetWindowEventsRun();
    std::vector<const TMFT_RECORD*> rows;
    if (index && FScan) rows = SearchRows(*index, max);
    TotFilesNum = static_cast<int32_t>(rows.size());
    TotFilesSize = 0;
    for (const TMFT_RECORD* r : rows) TotFilesSize += r->FileSize;
    if (FScan) FModel->SetRows(FScan, std::move(rows));
    if (!FCancelLoad) FModel->SortRows();
    FListBuilt = true;
    ShowFileListTotal();
    ShowSelectionInfo();
}

std::vector<const TMFT_RECORD*> TFilesPage::SearchRows(const TSizeOrderIndex& index, int32_t max) {
    const std::u16string text = ToU16(edFileSearch->text());
    const auto goOn = [this] {
        LetWindowEventsRun();
        return !FCancelLoad;
    };
    if (ChangesListed())
        return ListLargestChanges(index, FResult.Rows().Changes(), TNameMatcher(text), !rbMatchFilename->isChecked(),
                                  max, goOn);
    if (!text.empty() && !rbMatchFilename->isChecked()) return SearchFileTableThreaded(index, text, max);
    return ListByName(index, TNameMatcher(text), max, goOn);
}

// The workers are waited for in short sleeps, so that a machine with two cores keeps one for
// them while the window goes on answering.
std::vector<const TMFT_RECORD*> TFilesPage::SearchFileTableThreaded(const TSizeOrderIndex& index,
                                                                    const std::u16string& pattern, int32_t max) {
    try {
        TFileSearch search(index, pattern, true, max);
        while (!search.WaitFor(std::chrono::milliseconds(10))) {
            LetWindowEventsRun();
            if (FCancelLoad) break;
        }
        search.Stop();
        if (FCancelLoad) return {};
        return search.Matches();
    } catch (const std::system_error&) {
        // No thread could be started: the list stays empty, as after no match.
        return {};
    }
}

}  // namespace dorvale
