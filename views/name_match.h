// The file list's text matching: wildcard patterns ("*", "?", ";"-separated alternatives,
// case-insensitive, the whole text must match) and plain case-insensitive substrings.
// Immutable after construction, so any number of threads may share one matcher.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace dorvale {

// A text is a wildcard pattern when it holds "*" or "?".
bool IsWildcardPattern(std::u16string_view text);

class TNameMatcher {
public:
    // A wildcard `text` not starting with "*" gets one put in front of the whole text.
    explicit TNameMatcher(std::u16string_view text);

    bool Empty() const { return FText.empty(); }
    const std::u16string& Text() const { return FText; }
    bool Matches(std::u16string_view candidate) const;

private:
    bool FWildcards;
    std::u16string FText;
    std::u16string FUpperText;                 // plain text: a-z upper-cased
    std::vector<std::u16string> FAlternatives;  // wildcards: folded alternatives
};

// Wildcard match of one case-folded alternative; `foldText` folds the text as it is read. "?"
// takes one character (a surrogate pair counts as one). Backtracking goes back only to the
// last star, so a run of stars cannot make it exponential.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text, bool foldText = false);

}  // namespace dorvale
