// The three output formats of `dorvale-cli diff`, written from a finished TScanDiff.
#pragma once
#include <ostream>

#include "ntfs_files.h"
#include "scan_diff.h"

namespace dorvale::cli {

struct TDiffReport {
    const TNTFS_FILES& Before;
    const TNTFS_FILES& After;
    const TScanDiff& Diff;
    double ScanSeconds = 0;     // both scans
    double CompareSeconds = 0;  // the diff itself
};

// The totals, the counts of changes and the `top` largest changes.
void WriteDiffSummary(const TDiffReport& report, int top, std::ostream& out);
// path,change,size_before,size_after,size_delta,allocated_delta,files_delta; largest change first.
void WriteDiffCsv(const TDiffReport& report, std::ostream& out);
// NEW's changed entries and the folders above them, with their sizes in NEW.
void WriteDiffNcdu(const TDiffReport& report, std::ostream& out);

}  // namespace dorvale::cli
