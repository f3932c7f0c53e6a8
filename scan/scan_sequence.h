// TScanSequence: what follows the creation of a scanner, in one place for the window, the
// command-line tool and the fuzz targets: read the source, add up the folder totals, put the
// table into tree order. Views and other listeners hook in after the phase they need.
// Runs on the thread that owns the scanner; hooks run there too, with no worker alive.
#pragma once
#include <functional>
#include <vector>

#include "ntfs_files.h"

namespace dorvale {

enum class TScanPhase {
    Read,     // ProcessMFTRecords ended without WasError
    Totals,   // CalculateDirSizes done
    Ordered,  // SortTreeSizeOrder done: the table is in tree order and stays so
};

enum class TScanOutcome {
    Complete,    // every phase ran
    ReadFailed,  // WasError after reading; no hook ran
    Stopped,     // a hook asked to stop
};

// False stops the sequence after the current phase's hooks.
using TPhaseHook = std::function<bool(TNTFS_FILES& scan)>;

class TScanSequence {
public:
    // Hooks of a phase run in the order they were added.
    void After(TScanPhase phase, TPhaseHook hook);
    TScanOutcome Run(TNTFS_FILES& scan) const;

private:
    bool RunHooks(TScanPhase phase, TNTFS_FILES& scan) const;

    std::vector<std::pair<TScanPhase, TPhaseHook>> FHooks;
};

}  // namespace dorvale
