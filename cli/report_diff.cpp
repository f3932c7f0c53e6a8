/*
 * Prints a finished comparison as a summary, as CSV or as ncdu output. All three take their
 * entries from LargestChanges: the summary asks for the first `top`, the other two for the full
 * list. An entry may lack its Before or After record, so sizes and paths go through helpers that
 * allow for that.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "diff_reports.h"
#include "names.h"
#include "reports.h"

namespace dorvale::cli {

namespace {

// The switch has no default, so compilers can warn when a new TChange value is not handled here.
const char* ChangeName(TChange change) {
    switch (change) {
        case TChange::Added: return "added";
        case TChange::Removed: return "removed";
        case TChange::Grown: return "grown";
        case TChange::Shrunk: return "shrunk";
        case TChange::Moved: return "moved";
        case TChange::Unchanged: break;
    }
    return "unchanged";
}

// A missing record counts as 0, which gives an added entry size_before 0 and a removed one
// size_after 0.
uint64_t SizeOf(const TMFT_RECORD* r) {
    if (!r) return 0;
    return r->IsFolder() ? r->SubFoldersTotSize : r->FileSize;
}

// A removed entry is named by its path in OLD, every other one by its path in NEW.
std::string PathOf(const TDiffReport& report, const TDiffEntry& e) {
    return Utf16ToBytes(e.After ? report.After.GetFullPath(e.After) : report.Before.GetFullPath(e.Before));
}

// Negates in unsigned arithmetic because -v would overflow for the smallest int64_t; that value
// correctly gives 9223372036854775808.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// The sign is always written, so no change shows as "+0".
std::string SignedCount(int64_t v) { return (v < 0 ? "-" : "+") + GroupThousands(Magnitude(v)); }

std::string SignedSize(int64_t v) { return (v < 0 ? "-" : "+") + HumanSize(Magnitude(v)); }

// Gives an empty text when the scan has no root, leaving the summary line blank after its label.
std::string RootPath(const TNTFS_FILES& scan) {
    const TMFT_RECORD* root = scan.Root();
    return root ? Utf16ToBytes(scan.GetFullPath(root)) : std::string();
}

}  // namespace

void WriteDiffSummary(const TDiffReport& report, int top, std::ostream& out) {
    const TDiffTotals& t = report.Diff.Totals();
    out << "Old:       " << RootPath(report.Before) << '\n';
    out << "New:       " << RootPath(report.After) << '\n';
    out << "Size:      " << SignedCount(t.SizeDelta) << " bytes (" << SignedSize(t.SizeDelta) << ")\n";
    out << "Allocated: " << SignedCount(t.AllocatedDelta) << " bytes (" << SignedSize(t.AllocatedDelta) << ")\n";
    out << "Files:     " << SignedCount(t.FilesDelta) << '\n';
    out << "Folders:   " << SignedCount(t.FoldersDelta) << '\n';
    out << "Changes:   " << GroupThousands(t.Added) << " added, " << GroupThousands(t.Removed) << " removed, "
        << GroupThousands(t.Grown) << " grown, " << GroupThousands(t.Shrunk) << " shrunk, "
        << GroupThousands(t.Moved) << " moved\n";
    char times[96];
    std::snprintf(times, sizeof times, "Time:      %.3f s (scans %.3f s, compare %.3f s)\n",
                  report.ScanSeconds + report.CompareSeconds, report.ScanSeconds, report.CompareSeconds);
    out << times << "\nLargest changes:\n";
    for (const TDiffEntry* e : report.Diff.LargestChanges(static_cast<size_t>(top))) {
        char line[96];
        std::snprintf(line, sizeof line, "  %13s  %13s  %-8s ", SignedSize(e->SizeDelta).c_str(),
                      SignedSize(e->AllocatedDelta).c_str(), ChangeName(e->Change));
        // The path is streamed separately because the fixed 96-byte line would cut off a long one.
        out << line << PathOf(report, *e) << '\n';
    }
}

void WriteDiffCsv(const TDiffReport& report, std::ostream& out) {
    out << "path,change,size_before,size_after,size_delta,allocated_delta,files_delta\n";
    for (const TDiffEntry* e : report.Diff.LargestChanges())
        out << CsvField(PathOf(report, *e)) << ',' << ChangeName(e->Change) << ',' << SizeOf(e->Before) << ','
            << SizeOf(e->After) << ',' << e->SizeDelta << ',' << e->AllocatedDelta << ',' << e->FilesDelta << '\n';
}

// Removed entries have no record in NEW and are left out, so this output alone does not show that
// something was deleted.
void WriteDiffNcdu(const TDiffReport& report, std::ostream& out) {
    std::vector<const TMFT_RECORD*> changed;
    for (const TDiffEntry* e : report.Diff.LargestChanges())
        if (e->After) changed.push_back(e->After);
    WriteNcduOf(report.After, changed, out);
}

}  // namespace dorvale::cli
