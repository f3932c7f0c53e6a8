// Turns one scan target into a scanned table for the commands that read tables (scan, diff):
// the scanner chosen as the command line asks, the scan sequence with the progress line and
// the phase times. The one place where a command meets the scan sources.
#pragma once
#include <string>

#include "cli_args.h"
#include "ntfs_files.h"
#include "reports.h"

namespace dorvale::cli {

// The totalled table in tree order, or null with `error`. The scanner is left to the process's
// exit: giving back its memory at once is far quicker than destroying it record by record.
TNTFS_FILES* ScanTarget(const std::string& target, const TCliArgs& args, TPhaseTimes& times, std::string& error);

// A table that is usable but incomplete gets its own status, so scripts can tell it apart.
constexpr int kPartialTable = 3;

// Writes the scanner's warnings to stderr; kPartialTable when there were any, else 0.
int ReportWarnings(const TNTFS_FILES& scanner);

}  // namespace dorvale::cli
