#include "feature_hosts.h"

#include <QAction>

#include "actions.h"

namespace dorvale {

// Once enabled they stay so: a later failed scan leaves them as they were.
void TItemActionsHost::ResultChanged(const TNTFS_FILES* result) {
    if (!result) return;
    for (QAction* item : {FActions.actCopyPath, FActions.actExplorerHere, FActions.actCommandPromptHere,
                          FActions.actDeleteRecycle, FActions.actDeleteNoRecycle})
        item->setEnabled(true);
}

}  // namespace dorvale
