/*
 * Turns C++ source text into the set of translation keys it shows. TLexer makes one pass over the
 * text and yields identifiers, decoded string literals and single punctuation characters, dropping
 * comments, whitespace and character literals. ShownKeys walks these tokens and collects a literal
 * for either of two reasons: it holds Chinese text, or it stands alone as an argument of a lookup
 * call. ShownKeysOfTree does this for the sources below a root folder and merges the results into
 * one set, so duplicates vanish.
 */
#include "catalog_keys.h"

#include <cctype>
#include <filesystem>
#include <vector>

#include "temp_dir.h"

namespace dorvale {

namespace {

enum class TTokenKind { Ident, String, Punct };

struct TToken {
    TTokenKind Kind;
    std::string Text;
};

// The cast is needed because isalnum is undefined for negative values, which the bytes of UTF-8
// text have where char is signed.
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

    // A prefix such as u8 or R is read as an identifier first, and Identifier then hands the
    // literal behind it to the string readers. Every branch moves FPos forward, so the loop ends.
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
    // FPos must not exceed the size, or substr throws; the loop condition in Tokens ensures that.
    bool StartsWith(std::string_view s) const { return FText.substr(FPos, s.size()) == s; }

    void SkipPast(std::string_view end) {
        const auto at = FText.find(end, FPos + 2);
        FPos = at == std::string_view::npos ? FText.size() : at + end.size();
    }

    // Adjacent literals are one literal.
    static void Append(std::vector<TToken>& tokens, std::string text) {
        // Whitespace and comments leave no token, so literals on separate lines still meet here
        // and join.
        if (!tokens.empty() && tokens.back().Kind == TTokenKind::String) tokens.back().Text += text;
        else tokens.push_back({TTokenKind::String, std::move(text)});
    }

    std::string QuotedString() {
        std::string text;
        for (++FPos; FPos < FText.size() && FText[FPos] != '"'; ++FPos) {
            if (FText[FPos] == '\\' && FPos + 1 < FText.size()) {
                const char next = FText[++FPos];
                // An unknown escape keeps its backslash: \x gives a backslash and an x, while \n
                // gives a newline and \" only the quote.
                if (Unescaped(next) == next && next != '"' && next != '\\' && next != '\'') text += '\\';
                text += Unescaped(next);
            } else {
                text += FText[FPos];
            }
        }
        // Steps over the closing quote. After an unterminated literal FPos is one past the size,
        // which ends the loop in Tokens.
        ++FPos;
        return text;
    }

    // R"delim(...)delim"
    std::string RawString() {
        const auto open = FText.find('(', FPos);
        if (open == std::string_view::npos) return FPos = FText.size(), std::string();
        // FPos is at the opening quote, so the delimiter lies between it and the parenthesis:
        // R"k(a)k" is closed by )k" and a bare quote in the text ends nothing.
        const std::string close = ")" + std::string(FText.substr(FPos + 1, open - FPos - 1)) + "\"";
        const auto end = FText.find(close, open);
        const auto stop = end == std::string_view::npos ? FText.size() : end;
        std::string text(FText.substr(open + 1, stop - open - 1));
        FPos = end == std::string_view::npos ? FText.size() : end + close.size();
        return text;
    }

    // Passed over whole, because the quote in '"' must not open a string.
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
        // Numbers become Ident tokens too, with the digits before the first separator: 1'000 gives
        // 1.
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
        // Joins the 4, 6 and 6 payload bits of a three-byte UTF-8 sequence: E6 89 AB gives 0x6000
        // + 0x240 + 0x2B = 0x626B, which is in the first range.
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
            // An argument is a lone literal when exactly one token lies between its start and the
            // comma or bracket that ends it. In Tr(ctx, "GB") the start moves to "GB" at the
            // comma, and the closing bracket is the next token. Deeper brackets raise the depth,
            // so "x" in Tr(Key("x")) is not taken.
            if (i == argStart + 1 && tokens[argStart].Kind == TTokenKind::String) keys.insert(tokens[argStart].Text);
            argStart = i + 1;
        }
        if (closes && --depth == 0) return;
    }
}

// CMake writes this file at the root of a build tree, so the folder is known whatever its name.
bool IsBuildFolder(const std::filesystem::path& dir) { return std::filesystem::exists(dir / "CMakeCache.txt"); }

// Asked only for the folders directly below the root; a deeper folder named tests is still read.
bool ShowsNoTranslatedText(const std::string& top) {
    for (const char* name : {"tests", "engine", "cli", "ntfs_kit", "fuzz", "bench", "docs", "scripts", "locale"})
        if (top == name) return true;
    return top.empty() || top[0] == '.';
}

}  // namespace

std::set<std::string> ShownKeys(std::string_view source) {
    const std::vector<TToken> tokens = TLexer(source).Tokens();
    std::set<std::string> keys;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Catches keys that are no lone argument, such as those in a table or in both branches of
        // a conditional.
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
            // Only stops the descent into this folder; the walk goes on with its siblings.
            if (it->is_directory() && IsBuildFolder(it->path())) it.disable_recursion_pending();
            const std::string ext = it->path().extension().string();
            if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::set<std::string> found = ShownKeys(ReadText(it->path().string()));
            keys.insert(found.begin(), found.end());
        }
    }
    return keys;
}

}  // namespace dorvale
