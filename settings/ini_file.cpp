/*
 * Keeps an INI file as a list of raw lines and finds sections and keys by scanning that list on
 * each call. Reading and writing share FindSection and FindKey, so both settle on the same line.
 * WriteString changes only the lines in memory; UpdateFile joins them and replaces the file.
 * Comments, blank lines and unknown text survive because lines that are not written to are kept as
 * loaded.
 */
#include "ini_file.h"

#include <strings.h>

#include "platform/user_files.h"

namespace dorvale {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsHeader(const std::string& line) {
    const std::string t = Trim(line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// Call it only for a line IsHeader accepts: the two brackets are cut off unchecked. "[ Main ]"
// gives "Main".
std::string HeaderName(const std::string& line) {
    const std::string t = Trim(line);
    return Trim(t.substr(1, t.size() - 2));
}

bool SplitKey(const std::string& line, std::string& key, std::string& value) {
    // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    // Rejects commented-out entries such as "; x=1", whose key part would be "; x". Both outputs
    // are already overwritten by then, so use them only after true.
    return !key.empty() && key[0] != ';' && key[0] != '#';
}

}  // namespace

TIniFile::TIniFile(std::string path, std::optional<TFileOwner> owner) : FPath(std::move(path)), FOwner(owner) {
    Load();
}

void TIniFile::Load() {
    std::string text;
    if (!ReadUserFile(FPath, FOwner, text, FLoadError)) return;
    // Checked before any line is stored, so a rejected file leaves FLines empty.
    if (text.find('\0') != std::string::npos) {
        FLoadError = "not a text file";
        return;
    }
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        // Windows line ends are dropped here, and UpdateFile ends each line with a bare newline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        FLines.push_back(std::move(line));
        // Steps over the newline; a final newline therefore ends the loop without adding an empty
        // last line.
        from = end + 1;
    }
}

int TIniFile::FindSection(const std::string& section) const {
    for (size_t i = 0; i < FLines.size(); ++i)
        if (IsHeader(FLines[i]) && SameName(HeaderName(FLines[i]), section)) return static_cast<int>(i);
    return -1;
}

int TIniFile::SectionEnd(int header) const {
    size_t i = static_cast<size_t>(header) + 1;
    while (i < FLines.size() && !IsHeader(FLines[i])) ++i;
    return static_cast<int>(i);
}

int TIniFile::FindKey(int header, const std::string& key) const {
    const int end = SectionEnd(header);
    std::string k, v;
    for (int i = header + 1; i < end; ++i)
        if (SplitKey(FLines[static_cast<size_t>(i)], k, v) && SameName(k, key)) return i;
    return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    const int header = FindSection(section);
    if (header < 0) return fallback;
    const int at = FindKey(header, key);
    if (at < 0) return fallback;
    std::string k, v;
    SplitKey(FLines[static_cast<size_t>(at)], k, v);
    // A key present with nothing after '=' gives an empty string, not the fallback.
    return v;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    const std::string line = key + "=" + value;
    int header = FindSection(section);
    if (header < 0) {
        FLines.push_back("[" + section + "]");
        FLines.push_back(line);
        return;
    }
    const int at = FindKey(header, key);
    if (at >= 0) {
        // The whole line is replaced, so spacing around '=' and the old spelling of the key go
        // too.
        FLines[static_cast<size_t>(at)] = line;
        return;
    }
    int end = SectionEnd(header);
    while (end > header + 1 && Trim(FLines[static_cast<size_t>(end - 1)]).empty()) --end;
    FLines.insert(FLines.begin() + end, line);
}

bool TIniFile::UpdateFile(std::string& error) const {
    std::string text;
    for (const auto& line : FLines) text += line + "\n";
    return ReplaceUserFile(FPath, text, FOwner, error);
}

}  // namespace dorvale
