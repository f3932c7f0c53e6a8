// The file list's matcher: wildcards, alternatives, case, plain substrings, odd names, and a
// pattern that makes a recursive matcher take exponential time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exclude_rules.h"
#include "name_match.h"
#include "upcase.h"

namespace dorvale::test {
namespace {

struct TMatchCase {
    const char16_t* Pattern;
    const char16_t* Candidate;
    bool Expected;
};

class NameMatchTest : public ::testing::TestWithParam<TMatchCase> {
protected:
    void SetUp() override { ResetUpcaseTable(); }
};

TEST_P(NameMatchTest, MatchesAsTheTableSays) {
    const TMatchCase& c = GetParam();
    EXPECT_EQ(TNameMatcher(c.Pattern).Matches(c.Candidate), c.Expected);
}

const TMatchCase kCases[] = {
    // a?c is taken as *a?c
    {u"a?c", u"xxabc", true},
    {u"a?c", u"abcd", false},
    {u"*.TXT", u"notes.txt", true},
    {u"*.txt", u"notes.txt.bak", false},
    // plain text: a substring, only a-z folded
    {u"name", u"NAME.txt", true},
    {u"n\u00e4me", u"N\u00c4ME", false},
    {u"n\u00e4me", u"xn\u00e4mex", true},
    {u"txt;", u"a.txt", false},
    {u"a;b", u"xa;by", true},
    // alternatives: "*" goes only in front of the whole text; leading blanks skipped
    {u"a*;b*", u"xa", true},
    {u"a*;b*", u"bee", true},
    {u"a*;b*", u"xb", false},
    {u"*.iso; *.img", u"disk.IMG", true},
    {u"*.iso;*.img", u"disk.bin", false},
    // the whole text must match; "?" needs one character
    {u"*a?", u"xa", false},
    {u"*", u"", true},
    {u"*?", u"", false},
    {u"*a*b*c", u"aXbYc", true},
    {u"*a*b*c", u"aXbYcd", false},
    {u"*a*a*a*a*a*a*a*a*a*a*b", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    // paths: "*" runs over separators
    {u"/windows/", u"/mnt/c/Windows/notepad.exe", true},
    {u"*/windows/*", u"/mnt/c/Windows/notepad.exe", true},
    {u"/windows/", u"/mnt/c/windowsxp/a", false},
    // a byte that is not UTF-8 (U+DC00 + byte) is one character, a surrogate pair is one too
    {u"*a?b", u"a\xdcff" u"b", true},
    {u"*a??b", u"a\xdcff" u"b", false},
    {u"*a?b", u"a\xd83d\xde00" u"b", true},
    {u"*a??b", u"a\xd83d\xde00" u"b", false},
    {u"\xdcff", u"x\xdcffy", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, NameMatchTest, ::testing::ValuesIn(kCases));

TEST(NameMatcher, PatternRuleAndStarInFront) {
    EXPECT_TRUE(IsWildcardPattern(u"a?c"));
    EXPECT_TRUE(IsWildcardPattern(u"x*"));
    EXPECT_FALSE(IsWildcardPattern(u"a;b"));
    EXPECT_EQ(TNameMatcher(u"a*;b*").Text(), u"*a*;b*");
    EXPECT_EQ(TNameMatcher(u"*x").Text(), u"*x");
    EXPECT_EQ(TNameMatcher(u"plain").Text(), u"plain");
    EXPECT_TRUE(TNameMatcher(u"").Matches(u"anything"));
}

struct TExcludeCase {
    std::vector<std::u16string> Patterns;
    const char16_t* Folder;
    bool Expected;
};

class ExcludeRulesTest : public ::testing::TestWithParam<TExcludeCase> {
protected:
    void SetUp() override { ResetUpcaseTable(); }
};

// Folder exclusion shares the wildcards, but a pattern is the whole name: nothing is put in
// front, and plain text is no substring.
TEST_P(ExcludeRulesTest, ExcludesAsTheTableSays) {
    const TExcludeCase& c = GetParam();
    const TExcludeRules rules(c.Patterns);
    EXPECT_EQ(rules.Excludes(c.Folder), c.Expected);
    const TFolderExclusion test = rules.Test();
    EXPECT_EQ(test && test(c.Folder), c.Expected);
}

const TExcludeCase kExcludeCases[] = {
    {{u"node_modules"}, u"node_modules", true},
    {{u"node_modules"}, u"NODE_Modules", true},
    {{u"node_modules"}, u"my_node_modules", false},
    {{u"cache"}, u"ccache", false},
    {{u"*.tmp"}, u"work.tmp", true},
    {{u"*.tmp"}, u"work.tmp.d", false},
    {{u"b?ild"}, u"build", true},
    {{u"b?ild"}, u"rebuild", false},
    {{u".cache; *.tmp ;"}, u".cache", true},
    {{u".cache; *.tmp ;"}, u"x.tmp", true},
    {{u"a", u"b;c"}, u"c", true},
    {{u";", u" "}, u"", false},
    {{}, u"anything", false},
};

INSTANTIATE_TEST_SUITE_P(Folders, ExcludeRulesTest, ::testing::ValuesIn(kExcludeCases));

}  // namespace
}  // namespace dorvale::test
