/*
 * Turns catalog folders into dialog entries in the order given and finds the one for the current
 * code. Each folder is looked up in the language table without regard to case; the row found
 * supplies the code and name for the caption. CodeOfEntry goes the other way, from the chosen
 * entry back to a code.
 */
#include "language_choice.h"

#include <strings.h>

#include "language_table.h"

namespace dorvale {

namespace {

constexpr size_t kMaxNameLength = 255;

bool SameText(std::string_view a, const std::string& b) {
    // The views are not null-terminated, so equal sizes are checked first and then bound the
    // comparison.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The first table row whose code is `folder` without regard to case, or -1.
int RowOfFolder(const std::string& folder) {
    for (size_t i = 0; i < kLanguageTable.size(); ++i) {
        const std::string_view row = kLanguageTable[i];
        const auto blank = row.find(' ');
        // The empty first row has no blank and is skipped here.
        if (blank != std::string_view::npos && SameText(row.substr(0, blank), folder)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

TLanguageChoice BuildLanguageChoice(const std::vector<std::string>& folders, const std::string& code,
                                    const std::function<bool(const std::string&)>& canDraw) {
    TLanguageChoice choice;
    for (const std::string& folder : folders) {
        const int row = RowOfFolder(folder);
        if (row < 0) {
            choice.Entries.push_back({"(" + folder + ")", -1});
            continue;
        }
        const std::string_view text = kLanguageTable[static_cast<size_t>(row)];
        const auto blank = text.find(' ');
        const std::string_view rowCode = text.substr(0, blank);
        const std::string name = NativeLanguageName(std::string(rowCode)).substr(0, kMaxNameLength);
        // A name in boxes tells nothing; the code at least can be read.
        const bool drawn = !canDraw || canDraw(name);
        // An entry whose name cannot be drawn keeps its row, so CodeOfEntry still reads the code
        // from the table.
        choice.Entries.push_back({(drawn ? name + " " : std::string()) + "(" + std::string(rowCode) + ")", row});
        if (SameText(rowCode, code)) choice.Selected = static_cast<int>(choice.Entries.size()) - 1;
    }
    // This exact search overrides the case-blind match above and also reaches folders the table
    // does not know. The brackets keep "de" from matching "(de_AT)". If nothing is found, the
    // earlier selection stands.
    const std::string shown = "(" + code + ")";
    for (size_t i = 0; i < choice.Entries.size(); ++i)
        if (choice.Entries[i].Caption.find(shown) != std::string::npos) {
            choice.Selected = static_cast<int>(i);
            break;
        }
    return choice;
}

std::string CodeOfEntry(const TLanguageEntry& entry) {
    // Strips the brackets: "(xx)" has four characters, so two are taken from position 1, giving
    // "xx".
    if (entry.TableRow < 0)
        return entry.Caption.size() < 2 ? std::string() : entry.Caption.substr(1, entry.Caption.size() - 2);
    const std::string_view row = kLanguageTable[static_cast<size_t>(entry.TableRow)];
    return std::string(row.substr(0, row.find(' ')));
}

}  // namespace dorvale
