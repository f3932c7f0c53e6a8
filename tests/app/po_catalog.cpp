/*
 * Reads a gettext PO text into a map from message id to translation and lists the keys that lack
 * one. ReadCatalog cuts the text into lines and feeds them to a TPoReader, which gathers one entry
 * at a time and stores it when a blank line, a comment, the next id or the end closes it.
 */
#include "po_catalog.h"

namespace dorvale {

namespace {

// \n and \t; any other escaped character stands for itself (\" and \\).
char Unescaped(char c) {
    switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        default: return c;
    }
}

// One entry at a time: comments, msgid, msgstr and their continuation lines.
class TPoReader {
public:
    void Line(std::string_view line) {
        if (line.empty()) return Flush();
        if (line[0] == '#') {
            // Comments precede their entry, so one after an id closes the old entry. This must
            // happen before the fuzzy flag is set, because Flush clears it.
            if (FHasId) Flush();
            if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string_view::npos) FFuzzy = true;
        } else if (line.rfind("msgid ", 0) == 0) {
            if (FHasId) Flush();
            FHasId = true;
            FId = Quoted(line);
            FCurrent = &FId;
        } else if (line.rfind("msgstr ", 0) == 0 || line.rfind("msgstr[0] ", 0) == 0) {
            FStr = Quoted(line);
            FCurrent = &FStr;
        } else if (line.rfind("msgid_plural ", 0) == 0 || line.rfind("msgstr[", 0) == 0) {
            // Plural texts are not kept; with no current string their continuation lines are
            // dropped too.
            FCurrent = nullptr;
        } else if (line[0] == '"' && FCurrent) {
            *FCurrent += Quoted(line);
        }
    }

    std::map<std::string, std::string> Finish() {
        Flush();
        return std::move(FEntries);
    }

private:
    void Flush() {
        // The header has an empty id and is left out, as are fuzzy entries. A repeated id
        // overwrites the earlier one.
        if (FHasId && !FFuzzy && !FId.empty()) FEntries[FId] = FStr;
        FId.clear();
        FStr.clear();
        FCurrent = nullptr;
        FFuzzy = FHasId = false;
    }

    static std::string Quoted(std::string_view line) {
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (open == std::string_view::npos || close <= open) return {};
        std::string text;
        for (size_t i = open + 1; i < close; ++i) {
            // Both characters of an escape are consumed, so an escaped backslash before an n does
            // not become a line feed.
            if (line[i] == '\\' && i + 1 < close) text += Unescaped(line[++i]);
            else text += line[i];
        }
        return text;
    }

    std::map<std::string, std::string> FEntries;
    std::string FId, FStr;
    std::string* FCurrent = nullptr;
    bool FFuzzy = false, FHasId = false;
};

}  // namespace

std::map<std::string, std::string> ReadCatalog(std::string_view po) {
    TPoReader reader;
    size_t start = 0;
    while (start <= po.size()) {
        const auto end = po.find('\n', start);
        const std::string_view line = po.substr(start, end == std::string_view::npos ? end : end - start);
        // For a blank line the search gives npos, and npos + 1 wraps to 0, which yields the empty
        // line that closes an entry.
        reader.Line(line.substr(0, line.find_last_not_of(" \r\t") + 1));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return reader.Finish();
}

std::vector<std::string> MissingKeys(const std::set<std::string>& keys,
                                     const std::map<std::string, std::string>& catalog) {
    std::vector<std::string> missing;
    for (const std::string& key : keys) {
        const auto it = catalog.find(key);
        // An empty msgstr counts as missing, just like an absent key.
        if (it == catalog.end() || it->second.empty()) missing.push_back(key);
    }
    return missing;
}

}  // namespace dorvale
