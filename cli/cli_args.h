// Command-line parsing of dorvale-cli. Pure; no I/O.
#pragma once
#include <string>
#include <vector>

#include "scan_source.h"
#include "size_measure.h"

namespace dorvale::cli {

enum class TCommand { Scan, Diff, DumpMft, Help };
enum class TFormat { Summary, Csv, Ncdu };

struct TCliArgs {
    TCommand Command = TCommand::Help;
    std::string Target;  // scan TARGET, diff OLD, dump-mft SOURCE
    std::string NewTarget;  // diff NEW
    std::string Output;  // dump-mft OUTPUT
    TFormat Format = TFormat::Summary;
    TSourceChoice Mode = TSourceChoice::Auto;
    int Top = 20;
    bool TopGiven = false;
    std::string Find;       // --find: list the matching files instead of the whole table
    bool FindPath = false;  // --path: match the whole path, not the name
    std::string Save;       // --save: the snapshot to write
    std::vector<std::string> Exclude;  // --exclude: folders walks list but do not enter
    TSizeMeasure Measure = TSizeMeasure::Size;  // --size-on-disk: rank by allocation
    int Threads = 0;  // 0: one per core
    bool RecordQuery = false;
    bool NoProgress = false;
    bool Force = false;
};

// False with a message in `error` for wrong usage.
bool ParseCliArgs(const std::vector<std::string>& args, TCliArgs& out, std::string& error);

extern const char* const kUsage;

}  // namespace dorvale::cli
