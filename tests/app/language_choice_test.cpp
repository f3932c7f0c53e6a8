/*
 * Checks how language folder names and a current code become captioned entries with one of them
 * selected. Each test builds a choice with BuildLanguageChoice and compares it with literals; two
 * of them also turn entries back into codes with CodeOfEntry. The second test passes a predicate
 * that decides which names can be drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>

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
    // Selected is an index into the folders in their given order, and -1 when no folder matches
    // the code: "xx" in {"de", "EN", "xx"} gives 2.
    const std::vector<TCase> cases = {
        {{"de", "EN", "xx"}, "en", {"Deutsch (de)", "English (en)", "(xx)"}, 1},
        {{"de", "EN", "xx"}, "xx", {"Deutsch (de)", "English (en)", "(xx)"}, 2},
        {{"de", "de_AT"}, "de_AT", {"Deutsch (de)", "Österreichisches Deutsch (de_AT)"}, 1},
        {{"DE"}, "De", {"Deutsch (de)"}, 0},            // the folder matches whatever either's case
        {{"zh_chs", "ce"}, "zh_CHS", {"简体中文 (zh_CHS)", "Chechen  (ce)"}, 0},  // no own name: the table's
        {{"de"}, "fr", {"Deutsch (de)"}, -1},
        {{}, "en", {}, -1},
    };
    for (const TCase& c : cases) {
        const TLanguageChoice choice = BuildLanguageChoice(c.Folders, c.Code);
        EXPECT_EQ(Captions(choice), c.Captions) << c.Code;
        EXPECT_EQ(choice.Selected, c.Selected) << c.Code;
    }
}

// Where the fonts lack a name's characters the entry shows the code alone, and still stands for it.
TEST(LanguageChoice, ANameTheFontsCannotDrawGivesWayToTheCode) {
    // Works on UTF-8 bytes: Cyrillic letters start with 0xD0 or 0xD1 and pass, while Japanese and
    // Chinese characters start at 0xE3 or above and fail.
    const auto latinOnly = [](const std::string& name) {
        return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0xE0; });
    };
    const TLanguageChoice choice = BuildLanguageChoice({"de", "ja", "ru", "zh_CHS"}, "zh_CHS", latinOnly);
    EXPECT_EQ(Captions(choice), (std::vector<std::string>{"Deutsch (de)", "(ja)", "Русский (ru)", "(zh_CHS)"}));
    EXPECT_EQ(choice.Selected, 3);
    EXPECT_EQ(CodeOfEntry(choice.Entries[1]), "ja");
    EXPECT_EQ(CodeOfEntry(choice.Entries[3]), "zh_CHS");
}

TEST(LanguageChoice, AnEntryStandsForTheTablesCodeOrItsFolder) {
    const TLanguageChoice choice = BuildLanguageChoice({"EN", "xx", "de_at"}, "en");
    ASSERT_EQ(choice.Entries.size(), 3u);
    EXPECT_EQ(CodeOfEntry(choice.Entries[0]), "en");
    EXPECT_EQ(CodeOfEntry(choice.Entries[1]), "xx");
    // The folder's spelling gives way to the table's, de_at to de_AT; xx keeps its folder name.
    EXPECT_EQ(CodeOfEntry(choice.Entries[2]), "de_AT");
    EXPECT_EQ(CodeOfEntry({"", -1}), "");
}

}  // namespace
}  // namespace dorvale
