#include "catalog_keys.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace dorvale {

namespace {

enum class TTokenKind { Ident, String, Punct };

struct TToken {
    TTokenKind Kind;
    std::string Text;
};

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The escapes the sources use; anything else keeps its backslash so a key never matches wrongly.
char Unescaped(char c) {
    switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        default: return c;
    }
}

class TLexer {
public:
    explicit TLexer(std::string_view text) : FText(text) {}

    std::vector<TToken> Tokens() {
        std::vector<TToken> tokens;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (StartsWith("//")) SkipPast("\n");
            else if (StartsWith("/*")) SkipPast("*/");
            else if (c == '"') Append(tokens, QuotedString());
            else if (c == '\'') SkipCharLiteral();
            else if (IsIdentChar(c)) Identifier(tokens);
            else {
                if (!std::isspace(static_cast<unsigned char>(c))) tokens.push_back({TTokenKind::Punct, std::string(1, c)});
                ++FPos;
            }
        }
        return tokens;
    }

private:
    bool StartsWith(std::string_view s) const { return FText.substr(FPos, s.size()) == s; }

    void SkipPast(std::string_view end) {
        const auto at = FText.find(end, FPos + 2);
        FPos = at == std::string_view::npos ? FText.size() : at + end.size();
    }

    // Adjacent literals are one literal.
    static void Append(std::vector<TToken>& tokens, std::string text) {
        if (!tokens.empty() && tokens.back().Kind == TTokenKind::String) tokens.back().Text += text;
        else tokens.push_back({TTokenKind::String, std::move(text)});
    }

    std::string QuotedString() {
        std::string text;
        for (++FPos; FPos < FText.size() && FText[FPos] != '"'; ++FPos) {
            if (FText[FPos] == '\\' && FPos + 1 < FText.size()) {
                const char next = FText[++FPos];
                if (Unescaped(next) == next && next != '"' && next != '\\' && next != '\'') text += '\\';
                text += Unescaped(next);
            } else {
                text += FText[FPos];
            }
        }
        ++FPos;
        return text;
    }

    // R"delim(...)delim"
    std::string RawString() {
        const auto open = FText.find('(', FPos);
        if (open == std::string_view::npos) return FPos = FText.size(), std::string();
        const std::string close = ")" + std::string(FText.substr(FPos + 1, open - FPos - 1)) + "\"";
        const auto end = FText.find(close, open);
        const auto stop = end == std::string_view::npos ? FText.size() : end;
        std::string text(FText.substr(open + 1, stop - open - 1));
        FPos = end == std::string_view::npos ? FText.size() : end + close.size();
        return text;
    }

    void SkipCharLiteral() {
        for (++FPos; FPos < FText.size() && FText[FPos] != '\''; ++FPos)
            if (FText[FPos] == '\\') ++FPos;
        ++FPos;
    }

    void Identifier(std::vector<TToken>& tokens) {
        const size_t start = FPos;
        while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
        const std::string word(FText.substr(start, FPos - start));
        if (FPos < FText.size() && FText[FPos] == '"' && IsStringPrefix(word)) {
            Append(tokens, word.back() == 'R' ? RawString() : QuotedString());
            return;
        }
        // A digit separator (1'000) is no character literal.
        while (FPos < FText.size() && FText[FPos] == '\'' && std::isdigit(static_cast<unsigned char>(word[0]))) {
            ++FPos;
            while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
        }
        tokens.push_back({TTokenKind::Ident, word});
    }

    static bool IsStringPrefix(const std::string& word) {
        for (const char* prefix : {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"})
            if (word == prefix) return true;
        return false;
    }

    std::string_view FText;
    size_t FPos = 0;
};

// CJK punctuation, the unified ideographs and the full-width forms.
bool HasChinese(const std::string& utf8) {
    for (size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        if ((b0 & 0xF0) != 0xE0) continue;
        const unsigned code = (b0 & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6 |
                              (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
        if ((code >= 0x3000 && code < 0xA000) || (code >= 0xFF00 && code < 0xFFF0)) return true;
    }
    return false;
}

bool IsLookup(const TToken& t) {
    if (t.Kind != TTokenKind::Ident) return false;
    for (const char* name : {"Tr", "TrPlural", "Translate", "TranslatePlural"})
        if (t.Text == name) return true;
    return false;
}

// The arguments of the call whose "(" is at `open` that are one literal each.
void AddLiteralArguments(const std::vector<TToken>& tokens, size_t open, std::set<std::string>& keys) {
    int depth = 0;
    size_t argStart = open + 1;
    for (size_t i = open; i < tokens.size(); ++i) {
        const std::string& t = tokens[i].Text;
        const bool punct = tokens[i].Kind == TTokenKind::Punct;
        if (punct && (t == "(" || t == "{" || t == "[")) ++depth;
        const bool closes = punct && (t == ")" || t == "}" || t == "]");
        if ((closes && depth == 1) || (punct && t == "," && depth == 1)) {
            if (i == argStart + 1 && tokens[argStart].Kind == TTokenKind::String) keys.insert(tokens[argStart].Text);
            argStart = i + 1;
        }
        if (closes && --depth == 0) return;
    }
}

bool IsBuildFolder(const std::filesystem::path& dir) { return std::filesystem::exists(dir / "CMakeCache.txt"); }

bool ShowsNoTranslatedText(const std::string& top) {
    for (const char* name : {"tests", "engine", "cli", "ntfs_kit", "fuzz", "bench", "docs", "scripts", "locale"})
        if (top == name) return true;
    return top.empty() || top[0] == '.';
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::set<std::string> ShownKeys(std::string_view source) {
    const std::vector<TToken> tokens = TLexer(source).Tokens();
    std::set<std::string> keys;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Kind == TTokenKind::String && HasChinese(tokens[i].Text)) keys.insert(tokens[i].Text);
        if (IsLookup(tokens[i]) && i + 1 < tokens.size() && tokens[i + 1].Text == "(")
            AddLiteralArguments(tokens, i + 1, keys);
    }
    return keys;
}

std::set<std::string> ShownKeysOfTree(const std::string& root) {
    namespace fs = std::filesystem;
    std::set<std::string> keys;
    for (const auto& top : fs::directory_iterator(root)) {
        if (!top.is_directory() || ShowsNoTranslatedText(top.path().filename().string()) || IsBuildFolder(top.path()))
            continue;
        for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && IsBuildFolder(it->path())) it.disable_recursion_pending();
            const std::string ext = it->path().extension().string();
            if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::set<std::string> found = ShownKeys(ReadFile(it->path()));
            keys.insert(found.begin(), found.end());
        }
    }
    return keys;
}

namespace {

// One entry at a time: comments, msgid, msgstr and their continuation lines.
class TPoReader {
public:
    void Line(std::string_view line) {
        if (line.empty()) return Flush();
        if (line[0] == '#') {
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
        if (it == catalog.end() || it->second.empty()) missing.push_back(key);
    }
    return missing;
}

}  // namespace dorvale
