#include <gtest/gtest.h>

#include "language_choice.h"

namespace dorvale {
namespace {

std::vector<std::string> Captions(const TLanguageChoice& choice) {
    std::vector<std::string> captions;
    for (const TLanguageEntry& entry : choice.Entries) captions.push_back(entry.Caption);
    return captions;
}

TEST(LanguageChoice, NamesFoldersFromTheTableAndSelectsTheCurrentCode) {
    struct TCase {
        std::vector<std::string> Folders;
        const char* Code;
        std::vector<std::string> Captions;
        int Selected;
    };
    const std::vector<TCase> cases = {
        {{"de", "EN", "xx"}, "en", {"German (de)", "English (en)", "(xx)"}, 1},
        {{"de", "EN", "xx"}, "xx", {"German (de)", "English (en)", "(xx)"}, 2},
        {{"de", "de_AT"}, "de_AT", {"German (de)", "Austrian German (de_AT)"}, 1},
        {{"DE"}, "De", {"German (de)"}, 0},            // the folder matches whatever either's case
        {{"zh_chs", "ce"}, "zh_CHS", {"Chinese - Simplified (zh_CHS)", "Chechen  (ce)"}, 0},
        {{"de"}, "fr", {"German (de)"}, -1},
        {{}, "en", {}, -1},
    };
    for (const TCase& c : cases) {
        const TLanguageChoice choice = BuildLanguageChoice(c.Folders, c.Code);
        EXPECT_EQ(Captions(choice), c.Captions) << c.Code;
        EXPECT_EQ(choice.Selected, c.Selected) << c.Code;
    }
}

TEST(LanguageChoice, AnEntryStandsForTheTablesCodeOrItsFolder) {
    const TLanguageChoice choice = BuildLanguageChoice({"EN", "xx", "de_at"}, "en");
    ASSERT_EQ(choice.Entries.size(), 3u);
    EXPECT_EQ(CodeOfEntry(choice.Entries[0]), "en");
    EXPECT_EQ(CodeOfEntry(choice.Entries[1]), "xx");
    EXPECT_EQ(CodeOfEntry(choice.Entries[2]), "de_AT");
    EXPECT_EQ(CodeOfEntry({"", -1}), "");
}

}  // namespace
}  // namespace dorvale
