// The entries of the language dialog: one per catalog folder, named from the language table
// where a row's code matches the folder, else the bare folder name. No Qt; any thread.
#pragma once
#include <string>
#include <vector>

namespace dorvale {

struct TLanguageEntry {
    std::string Caption;  // "German (de)", or "(xx)" for a folder the table does not know
    int TableRow = -1;    // index into kLanguageTable; -1 for a folder the table does not know
};

struct TLanguageChoice {
    std::vector<TLanguageEntry> Entries;
    int Selected = -1;  // the entry of the current code; -1 when none is
};

// `folders` in the order they are shown; `code` is the language in force.
TLanguageChoice BuildLanguageChoice(const std::vector<std::string>& folders, const std::string& code);

// The code an entry stands for: the table row's code, or the folder name.
std::string CodeOfEntry(const TLanguageEntry& entry);

}  // namespace dorvale
