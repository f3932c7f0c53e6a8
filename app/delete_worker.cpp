/*
 * Deletes or trashes a list of scanned items while the window stays responsive, and reports what
 * could not be removed. RunDeletes holds the busy state, shows the progress dialog and runs
 * DeleteItems as the work. The two sides share one progress object: cancelling sets its flag, and
 * the dialog reads its count. Failures are gathered in the report, which ReportDeleteFailures
 * turns into a message.
 */
#include "delete_worker.h"

#include <QProgressDialog>

#include "busy_state.h"
#include "message_dialog.h"
#include "platform/names.h"
#include "platform/trash.h"
#include "ui_text.h"
#include "work_while_events_run.h"

namespace dorvale {

namespace {

constexpr size_t kFailuresShown = 10;

// GIO's trash takes a path: it is checked through descriptors from the scanned root and then
// found to lead to that same item, right before GIO gets it.
bool TrashOne(const TScannedItem& item, std::vector<TRemoveFailure>& failures) {
    std::string why;
    // MoveToTrash is reached only if the check passes; whichever step fails leaves its reason in
    // why.
    if (!PathStillNamesScannedItem(SystemDirCalls(), item, why) || !MoveToTrash(item.Path, why)) {
        failures.push_back({item.Path, why});
        return false;
    }
    return true;
}

QString ShownPath(const std::string& bytes) { return QString::fromStdU16String(BytesToUtf16(bytes)); }

// The checks' own reasons in the user's language; the system's messages pass as they are.
QString ShownReason(const std::string& why) {
    // Matched by exact wording, so a reason reworded in the checks would be shown untranslated.
    if (why == "changed since the scan") return Tr("changed since the scan");
    if (why == "replaced since the scan") return Tr("replaced since the scan");
    if (why == "a mount point") return Tr("a mount point");
    if (why == "not inside the scanned folder") return Tr("not inside the scanned folder");
    return FromStd(why);
}

}  // namespace

TDeleteReport DeleteItems(const std::vector<TScannedItem>& items, bool toTrash, TRemoveProgress& progress) {
    TDeleteReport report;
    for (const TScannedItem& item : items) {
        // Items already done stay deleted; cancelling only spares the rest.
        if (progress.Cancel) break;
        const bool gone =
            toTrash ? TrashOne(item, report.Failures) : RemoveScannedItem(item, report.Failures, progress);
        if (gone) ++report.Deleted;
        // TrashOne is not given the progress, so the count is raised here, by one even for a whole
        // folder.
        if (toTrash && gone) ++progress.Removed;
    }
    report.Cancelled = progress.Cancel;
    return report;
}

TDeleteReport RunDeletes(QWidget* owner, TBusyState& busy, const std::vector<TScannedItem>& items, bool toTrash) {
    // Declared first so that it outlives the guard and the dialog, whose functions refer to it.
    TRemoveProgress progress;
    TBusyState::TGuard guard(busy, [&progress] { progress.Cancel = true; }, TBusyWork::Delete);
    // A range of 0 to 0 shows a moving bar without a percentage.
    QProgressDialog dialog(Tr("正在删除") + "...", Tr("取消"), 0, 0, owner);
    dialog.setObjectName("dlgDeleteProgress");
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&progress] { progress.Cancel = true; });
    return RunWhileEventsRun([&] { return DeleteItems(items, toTrash, progress); }, [&] {
        dialog.setLabelText(Tr("正在删除") + "... " + QString::number(progress.Removed.load()));
    });
}

void ReportDeleteFailures(QWidget* owner, const TDeleteReport& report) {
    if (report.Failures.empty()) return;
    QString text = Tr("以下项目未能删除:") + "\n";
    // With 12 failures, ten are listed and "…" stands for the other two.
    for (size_t i = 0; i < report.Failures.size() && i < kFailuresShown; ++i)
        text += "\n" + ShownPath(report.Failures[i].Path) + ": " + ShownReason(report.Failures[i].Why);
    if (report.Failures.size() > kFailuresShown) text += "\n…";
    ShowTaskMessage(owner, text, TMsgDlgType::Warning, TMsgDlgBtn::OK);
}

}  // namespace dorvale
