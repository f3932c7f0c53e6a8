// Folders a walk does not enter: patterns with the file search's wildcards ("*", "?",
// ";"-separated alternatives, case-insensitive) matched against a folder's whole name. Plain
// text is a whole name too, not a substring, so "cache" leaves "ccache" and "cache2" walked.
// Immutable after construction: the walk's listing threads share one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ntfs_files.h"

namespace dorvale {

class TExcludeRules {
public:
    TExcludeRules() = default;
    explicit TExcludeRules(const std::vector<std::u16string>& patterns);

    bool Empty() const { return FAlternatives.empty(); }
    bool Excludes(std::u16string_view folderName) const;
    // The test the walk takes; empty when there are no rules. It shares these rules.
    TFolderExclusion Test() const;

private:
    std::vector<std::u16string> FAlternatives;  // folded, blanks around them dropped, none empty
};

}  // namespace dorvale
