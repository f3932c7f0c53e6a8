// The three output formats of `dorvale-cli scan`, written from a sorted, totalled table.
#pragma once
#include <ostream>
#include <vector>

#include "ntfs_files.h"
#include "size_measure.h"

namespace dorvale::cli {

struct TPhaseTimes {
    double Read = 0;    // ProcessMFTRecords
    double Totals = 0;  // CalculateDirSizes
    double Sort = 0;    // tree order
};

// The files --find matched, largest first, and how long the search took.
struct TFindResult {
    std::vector<const TMFT_RECORD*> Files;
    double IndexSeconds = 0;  // the size order
    double Seconds = 0;       // the search itself
};

// The largest folders and files by `measure`.
void WriteSummary(const TNTFS_FILES& scan, const TPhaseTimes& times, int top, TSizeMeasure measure, std::ostream& out);
void WriteCsv(const TNTFS_FILES& scan, std::ostream& out);
void WriteNcdu(const TNTFS_FILES& scan, std::ostream& out);
void WriteFindSummary(const TNTFS_FILES& scan, const TPhaseTimes& times, const TFindResult& found, std::ostream& out);
void WriteFindCsv(const TNTFS_FILES& scan, const TFindResult& found, std::ostream& out);
// The matches with the folders that lead to them, as one tree.
void WriteFindNcdu(const TNTFS_FILES& scan, const TFindResult& found, std::ostream& out);

// The entries with the folders that lead to them, as one tree.
void WriteNcduOf(const TNTFS_FILES& scan, const std::vector<const TMFT_RECORD*>& entries, std::ostream& out);

// "1,234,567"
std::string GroupThousands(uint64_t value);
// "12.3 MiB"
std::string HumanSize(uint64_t bytes);
// RFC 4180: quoted when it holds a comma, quote or line break.
std::string CsvField(const std::string& text);

}  // namespace dorvale::cli
