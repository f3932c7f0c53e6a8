/*
 * Matches names against a pattern prepared once. The TNameMatcher constructor picks the mode and
 * folds the pattern; Matches then folds only the candidate, unit by unit, and both sides must go
 * through the same folding. Wildcard patterns use UpcaseTable and succeed when one alternative
 * passes WildcardMatch, while plain text folds only a-z and is searched as a substring.
 */
#include "name_match.h"

#include "upcase.h"

namespace dorvale {

namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

std::u16string Folded(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = static_cast<char16_t>(UpcaseTable[c]);
    return out;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code units of the character at `i`: two for a well-formed surrogate pair, else one.
size_t CharLength(std::u16string_view s, size_t i) {
    return IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]) ? 2 : 1;
}

// Leading blanks of each alternative are skipped.
std::vector<std::u16string> SplitAlternatives(std::u16string_view text) {
    std::vector<std::u16string> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(u';', start);
        std::u16string_view part = text.substr(start, end == std::u16string_view::npos ? text.npos : end - start);
        while (!part.empty() && part.front() == u' ') part.remove_prefix(1);
        // An empty part, as after a trailing ";", is kept as an alternative that matches only an
        // empty name.
        out.push_back(Folded(part));
        if (end == std::u16string_view::npos) return out;
        start = end + 1;
    }
}

}  // namespace

bool IsWildcardPattern(std::u16string_view text) { return text.find_first_of(u"*?") != text.npos; }

TNameMatcher::TNameMatcher(std::u16string_view text) : FWildcards(IsWildcardPattern(text)), FText(text) {
    if (FWildcards) {
        // Only the first alternative gains the star: "a?;b" becomes "*a?;b", so "b" must still
        // match a whole name. A wildcard text is never empty, so front() is valid.
        if (FText.front() != u'*') FText.insert(FText.begin(), u'*');
        FAlternatives = SplitAlternatives(FText);
    } else {
        FUpperText = FText;
        for (char16_t& c : FUpperText) c = AsciiUpper(c);
    }
}

bool TNameMatcher::Matches(std::u16string_view candidate) const {
    if (FWildcards) {
        for (const std::u16string& alternative : FAlternatives)
            if (WildcardMatch(alternative, candidate, true)) return true;
        return false;
    }
    if (FUpperText.empty()) return true;
    // Keeps the unsigned subtraction below from wrapping.
    if (candidate.size() < FUpperText.size()) return false;
    const size_t last = candidate.size() - FUpperText.size();
    for (size_t i = 0; i <= last; ++i) {
        size_t k = 0;
        while (k < FUpperText.size() && AsciiUpper(candidate[i + k]) == FUpperText[k]) ++k;
        if (k == FUpperText.size()) return true;
    }
    return false;
}

bool WildcardMatch(std::u16string_view pattern, std::u16string_view text, bool foldText) {
    size_t p = 0, t = 0;
    // starP is the last star seen, starT the text position up to which it has taken characters.
    size_t starP = pattern.npos, starT = 0;
    while (t < text.size()) {
        const char16_t c = foldText ? static_cast<char16_t>(UpcaseTable[text[t]]) : text[t];
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == c)) {
            t += pattern[p] == u'?' ? CharLength(text, t) : 1;
            ++p;
        } else if (starP != pattern.npos) {
            // Lets the last star take one more character and retries behind it. "*AB" on "AAB"
            // fails at the second A, moves starT to 1 and then matches. A pattern used up before
            // the text also lands here, which enforces the whole-text match.
            p = starP + 1;
            starT += CharLength(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

}  // namespace dorvale
