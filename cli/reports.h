// The three output formats of `dorvale-cli scan`, written from a sorted, totalled table.
#pragma once
#include <ostream>

#include "ntfs_files.h"

namespace dorvale::cli {

struct TPhaseTimes {
    double Read = 0;    // ProcessMFTRecords
    double Totals = 0;  // CalculateDirSizes
    double Sort = 0;    // tree order
};

void WriteSummary(const TNTFS_FILES& scan, const TPhaseTimes& times, int top, std::ostream& out);
void WriteCsv(const TNTFS_FILES& scan, std::ostream& out);
void WriteNcdu(const TNTFS_FILES& scan, std::ostream& out);

// "1,234,567"
std::string GroupThousands(uint64_t value);
// RFC 4180: quoted when it holds a comma, quote or line break.
std::string CsvField(const std::string& text);

}  // namespace dorvale::cli
