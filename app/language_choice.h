// The entries of the language dialog: one per catalog folder, named in its own language where
// a row of the language table matches the folder and the name can be drawn, else by its code.
// No Qt; any thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace dorvale {

struct TLanguageEntry {
    std::string Caption;  // "Deutsch (de)"; "(xx)" for a folder the table does not know or a name not drawn
    int TableRow = -1;    // index into kLanguageTable; -1 for a folder the table does not know
};

struct TLanguageChoice {
    std::vector<TLanguageEntry> Entries;
    int Selected = -1;  // the entry of the current code; -1 when none is
};

// `folders` in the order they are shown; `code` is the language in force. `canDraw` tells
// whether the fonts at hand draw a name (UTF-8); null draws every name.
TLanguageChoice BuildLanguageChoice(const std::vector<std::string>& folders, const std::string& code,
                                    const std::function<bool(const std::string&)>& canDraw = {});

// The code an entry stands for: the table row's code, or the folder name.
std::string CodeOfEntry(const TLanguageEntry& entry);

}  // namespace dorvale
