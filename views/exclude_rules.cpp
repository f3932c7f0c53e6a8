/*
 * Splits the patterns once, at construction, into trimmed and upper-cased alternatives; a folder
 * is excluded as soon as one of them matches its name.
 */
#include "exclude_rules.h"

#include <memory>

#include "name_match.h"
#include "upcase.h"

namespace dorvale {

namespace {

std::u16string_view Trimmed(std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return s;
}

}  // namespace

TExcludeRules::TExcludeRules(const std::vector<std::u16string>& patterns) {
    for (std::u16string_view pattern : patterns) {
        size_t start = 0;
        // "a; b;" gives A and B: the last pass starts at the end of the text, and its empty piece
        // is dropped below.
        while (start <= pattern.size()) {
            size_t end = pattern.find(u';', start);
            if (end == pattern.npos) end = pattern.size();
            std::u16string folded(Trimmed(pattern.substr(start, end - start)));
            for (char16_t& c : folded) c = static_cast<char16_t>(UpcaseTable[c]);
            if (!folded.empty()) FAlternatives.push_back(std::move(folded));
            start = end + 1;
        }
    }
}

bool TExcludeRules::Excludes(std::u16string_view folderName) const {
    for (const std::u16string& alternative : FAlternatives)
        if (WildcardMatch(alternative, folderName, true)) return true;
    return false;
}

TFolderExclusion TExcludeRules::Test() const {
    if (Empty()) return {};
    // The returned function owns this copy, so it may outlive the object, and copies of the
    // function share one set of rules.
    auto rules = std::make_shared<const TExcludeRules>(*this);
    return [rules](std::u16string_view name) { return rules->Excludes(name); };
}

}  // namespace dorvale
