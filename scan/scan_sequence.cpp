/*
 * Drives a scanner through reading, totals and ordering, running the hooks added for each phase
 * before the next one starts.
 */
#include "scan_sequence.h"

#include <utility>

namespace dorvale {

void TScanSequence::After(TScanPhase phase, TPhaseHook hook) {
    FHooks.emplace_back(phase, std::move(hook));
}

bool TScanSequence::RunHooks(TScanPhase phase, TNTFS_FILES& scan) const {
    bool goOn = true;
    for (const auto& [p, hook] : FHooks)
        if (p == phase && goOn) goOn = hook(scan);
    return goOn;
}

TScanOutcome TScanSequence::Run(TNTFS_FILES& scan) const {
    scan.ProcessMFTRecords(true);
    if (scan.WasError) return TScanOutcome::ReadFailed;
    if (!RunHooks(TScanPhase::Read, scan)) return TScanOutcome::Stopped;
    scan.CalculateDirSizes(false);
    if (!RunHooks(TScanPhase::Totals, scan)) return TScanOutcome::Stopped;
    scan.SortTreeSizeOrder();
    if (!RunHooks(TScanPhase::Ordered, scan)) return TScanOutcome::Stopped;
    return TScanOutcome::Complete;
}

}  // namespace dorvale
