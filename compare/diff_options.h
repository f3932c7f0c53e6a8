// How two scans' tables are to be compared, decided from the scans themselves.
#pragma once
#include "ntfs_files.h"
#include "scan_diff.h"

namespace dorvale {

// One volume (by its serial number, which volumes, dumps with their volume data and their
// snapshots keep) or one folder (by its root path) on both sides.
bool SameSource(const TNTFS_FILES& before, const TNTFS_FILES& after);

// Names compare by the rules of the newer scan's source; identities only within one source
// that kept them (an MFT's references, a walk's devices and inodes; an export has none).
TDiffOptions DiffOptionsFor(const TNTFS_FILES& before, const TNTFS_FILES& after);

}  // namespace dorvale
