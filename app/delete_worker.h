// Deletes off the UI thread: to the trash or permanently, each item checked against the scan
// first. The window waits with a progress dialog, holding the busy state (cancelling it stops
// the deletes after the current name), and lists afterwards what could not be deleted. UI thread.
#pragma once
#include <vector>

#include "platform/remove_tree.h"

class QWidget;

namespace dorvale {

class TBusyState;

struct TDeleteReport {
    size_t Deleted = 0;  // items gone
    std::vector<TRemoveFailure> Failures;
    bool Cancelled = false;
};

// The work itself, on the calling thread.
TDeleteReport DeleteItems(const std::vector<TScannedItem>& items, bool toTrash, TRemoveProgress& progress);

// DeleteItems on a helper thread while events run here.
TDeleteReport RunDeletes(QWidget* owner, TBusyState& busy, const std::vector<TScannedItem>& items, bool toTrash);

// Says what could not be deleted and why; nothing when all went.
void ReportDeleteFailures(QWidget* owner, const TDeleteReport& report);

}  // namespace dorvale
