/*
 * Turns the argument words into a TCliArgs, or into one message for the first mistake met.
 * ParseCliArgs takes the command from the first word, then sends words starting with "--" to
 * ParseOption and collects the others as plain arguments. ParseOption accepts an option only for
 * the commands it belongs to, so the command must be set before any option is parsed. Checks that
 * span several words, such as the number of plain arguments, wait until all words are read.
 */
#include "cli_args.h"

#include <charconv>

namespace dorvale::cli {

const char* const kUsage =
    "usage: dorvale-cli scan TARGET [--format=summary|csv|ncdu] [--top=N] [--record-query]\n"
    "                          [--walk|--mft] [--threads=N] [--no-progress]\n"
    "                          [--find=PATTERN [--path]] [--save=FILE] [--size-on-disk]\n"
    "                          [--exclude=PATTERN]...\n"
    "       dorvale-cli diff OLD NEW [--format=summary|csv|ncdu] [--top=N] [--walk|--mft]\n"
    "                                [--no-progress] [--exclude=PATTERN]...\n"
    "       dorvale-cli dump-mft SOURCE OUTPUT [--force]\n"
    "       dorvale-cli dump-mft DEVICE -\n"
    "\n"
    "With OUTPUT \"-\" the dump goes to the standard output; SOURCE must be an NTFS block\n"
    "device.\n"
    "--find=PATTERN lists the matching files, largest first, in the chosen format (at most\n"
    "--top=N of them; all without --top). PATTERN is matched against each file's name, or\n"
    "with --path against its whole path; \"*\" and \"?\" make it a wildcard pattern (\"*\" is\n"
    "put in front, \";\" separates alternatives, the whole text must match), otherwise it is\n"
    "a substring; case is ignored (for plain text only in a-z).\n"
    "--exclude=PATTERN (repeatable) lists the folders whose name matches PATTERN but does\n"
    "not walk into them; they show as excluded, with no size. The wildcards are --find's,\n"
    "but nothing is put in front and plain text must be the whole name (\"node_modules\",\n"
    "\".cache;*.tmp\"). It applies to walks only.\n"
    "--size-on-disk ranks the summary's largest folders and files and the --find matches by\n"
    "the space they take on the disk instead of their size, so sparse files rank low.\n"
    "--save=FILE keeps the whole result as a snapshot in FILE (replaced when it exists); a\n"
    "snapshot is a TARGET like any other.\n"
    "diff scans OLD and NEW (each any TARGET scan takes) and lists what changed from OLD to\n"
    "NEW: added, removed, grown, shrunk and moved entries, folders with the changes below\n"
    "them, largest change first. The summary shows the totals and the --top=N largest\n"
    "changes; csv has one row per changed entry; ncdu writes NEW's changed entries and the\n"
    "folders above them. --walk and --mft choose how both OLD and NEW are read, as for scan.\n"
    "Exit status: 0 done, 1 failure, 2 usage, 3 a scan was incomplete.\n";

namespace {

// The whole text must be a decimal number: "20" passes, while "", "20x", "+5" and "0" fail, as
// does a number too large for int. `value` may already be overwritten when the sign or end test
// fails ("-3" leaves -3), so callers must not use it after false.
bool ParsePositive(const std::string& text, int& value) {
    const auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && value > 0;
}

// Each failing branch uses the comma operator to set `error` and then return false, so a false
// result comes with a message.
bool ParseOption(const std::string& a, TCliArgs& out, std::string& error) {
    // Points into `a` just past the "=", or is null when `a` is not this option with a value.
    // "--find=" gives a non-null empty text and so reaches the "needs a pattern" message; a bare
    // "--find" gives null and ends as an unknown option.
    auto valueOf = [&](const std::string& name) -> const char* {
        return a.rfind(name + "=", 0) == 0 ? a.c_str() + name.size() + 1 : nullptr;
    };
    // An option of another command matches no branch and falls through to the last one: "diff
    // --save=x" is reported as unknown.
    const bool scan = out.Command == TCommand::Scan;
    const bool reads = scan || out.Command == TCommand::Diff;
    if (reads && valueOf("--format")) {
        const std::string f = valueOf("--format");
        if (f == "summary") out.Format = TFormat::Summary;
        else if (f == "csv") out.Format = TFormat::Csv;
        else if (f == "ncdu") out.Format = TFormat::Ncdu;
        else return error = "unknown format: " + f, false;
    } else if (reads && valueOf("--top")) {
        if (!ParsePositive(valueOf("--top"), out.Top)) return error = "--top needs a positive number", false;
        // Top has a default of 20, so only this flag tells "--top=20" from no --top at all.
        out.TopGiven = true;
    } else if (scan && valueOf("--find")) {
        out.Find = valueOf("--find");
        if (out.Find.empty()) return error = "--find needs a pattern", false;
    } else if (reads && valueOf("--exclude")) {
        // Each --exclude adds a pattern; for the other options that take a value, the last one
        // given wins.
        out.Exclude.emplace_back(valueOf("--exclude"));
        if (out.Exclude.back().empty()) return error = "--exclude needs a pattern", false;
    } else if (scan && valueOf("--save")) {
        out.Save = valueOf("--save");
        if (out.Save.empty()) return error = "--save needs a file", false;
    } else if (scan && a == "--size-on-disk") {
        out.Measure = TSizeMeasure::Allocation;
    } else if (scan && a == "--path") {
        // --find may still follow, so ParseCliArgs checks the pair after the loop.
        out.FindPath = true;
    } else if (scan && valueOf("--threads")) {
        if (!ParsePositive(valueOf("--threads"), out.Threads))
            return error = "--threads needs a positive number", false;
    } else if (scan && a == "--record-query") {
        out.RecordQuery = true;
    } else if (reads && a == "--walk") {
        out.Mode = TSourceChoice::Walk;
    } else if (reads && a == "--mft") {
        out.Mode = TSourceChoice::Mft;
    } else if (reads && a == "--no-progress") {
        out.NoProgress = true;
    } else if (out.Command == TCommand::DumpMft && a == "--force") {
        out.Force = true;
    } else {
        return error = "unknown option: " + a, false;
    }
    return true;
}

}  // namespace

bool ParseCliArgs(const std::vector<std::string>& args, TCliArgs& out, std::string& error) {
    // Clears whatever an earlier call left in `out`. After a failure `out` may hold the options
    // parsed so far.
    out = TCliArgs{};
    if (args.empty()) return error = "no command given", false;
    // Help counts only as the first word, and the words after it are not looked at; "scan --help"
    // is an unknown option.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out.Command = TCommand::Help;
        return true;
    }
    if (args[0] == "scan") out.Command = TCommand::Scan;
    else if (args[0] == "diff") out.Command = TCommand::Diff;
    else if (args[0] == "dump-mft") out.Command = TCommand::DumpMft;
    else return error = "unknown command: " + args[0], false;
    std::vector<std::string> plain;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The first "--" is dropped and makes every later word plain, so "scan -- --odd" has the
        // target "--odd". A single "-" does not start with "--" and is plain anyway, which lets
        // dump-mft take it as OUTPUT.
        if (!optionsEnded && a == "--") optionsEnded = true;
        else if (!optionsEnded && a.rfind("--", 0) == 0) {
            if (!ParseOption(a, out, error)) return false;
        } else plain.push_back(a);
    }
    // The count must match exactly, which also makes the plain[0] and plain[1] reads below valid.
    const size_t wanted = out.Command == TCommand::Scan ? 1 : 2;
    if (plain.size() != wanted)
        return error = out.Command == TCommand::Scan   ? "scan needs one TARGET"
                       : out.Command == TCommand::Diff ? "diff needs OLD and NEW"
                                                       : "dump-mft needs SOURCE and OUTPUT",
               false;
    if (out.FindPath && out.Find.empty()) return error = "--path needs --find", false;
    out.Target = plain[0];
    if (out.Command == TCommand::Diff) out.NewTarget = plain[1];
    else if (wanted == 2) out.Output = plain[1];
    return true;
}

}  // namespace dorvale::cli
