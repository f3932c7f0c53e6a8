// Every key the program shows has a text in every shipped catalog; the collector and the
// catalog reader that this rests on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "catalog_keys.h"
#include "po_catalog.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

using TKeys = std::set<std::string>;

// Each source is a small snippet, and the whole set is compared, so a literal collected by mistake
// fails as well as a missed one.
TEST(CatalogKeys, CollectsTheKeysASourceShows) {
    struct TCase {
        const char* Source;
        TKeys Keys;
    };
    // Among the literals that must stay out are "Dorvale" in a plain variable, "x" inside a nested
    // call and "y" passed to TrX. The two branches of the conditional are found only because they
    // hold Chinese text.
    const std::vector<TCase> cases = {
        {R"(x->setText(Tr("扫描"));)", {"扫描"}},
        {R"(Tr(ctx, "GB") + Tr(FFormat, kKey) + TrPlural(ctx, "文件在", "files", n))", {"GB", "文件在", "files"}},
        {R"(Translate("n/a"); TranslatePlural("one", "many", 2);)", {"n/a", "one", "many"}},
        {"lbl->setText(Tr(\"Dorvale 需要 \\\"管理员\\\" 权限\"\n    \"才能扫描。\"));",
         {"Dorvale 需要 \"管理员\" 权限才能扫描。"}},
        {R"(const char* kKeys[] = {"目录", "占父级百分比"}; const char* plain = "Dorvale";)", {"目录", "占父级百分比"}},
        {"// Tr(\"注释\")\n/* Tr(\"块注释\") */ Tr(\"OK\");", {"OK"}},
        {R"(Tr(u8"字节") + Tr(R"k(原始 "文本")k");)", {"字节", "原始 \"文本\""}},
        {"int n = 1'000'000; char c = '\"'; Tr(\"a\\nb\");", {"a\nb"}},
        {R"(Tr(Key("x")); Tr(flag ? "是" : "否"); TrX("y");)", {"是", "否"}},
        {R"(QStringLiteral("%1: %2").arg(Tr("错误")))", {"错误"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(ShownKeys(c.Source), c.Keys) << c.Source;
}

TEST(CatalogKeys, ReadsEntriesAndLeavesOutFuzzyOnes) {
    // Puts the forms an entry can take side by side: the header with its empty msgid, texts split
    // over lines, a fuzzy entry, an empty text, plural forms, an entry without a blank line before
    // it and obsolete ones.
    const std::string po = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

# a comment
msgid "扫描"
msgstr "Scan"

msgid ""
"长的"
"键"
msgstr ""
"Long "
"key \"quoted\""

#, fuzzy
msgid "猜的"
msgstr "Guessed"

msgid "空的"
msgstr ""

msgid "文件在"
msgid_plural "文件在"
msgstr[0] "file in"
msgstr[1] "files in"
msgid "紧接"
msgstr "Next"
#~ msgid "旧的"
#~ msgstr "Old"
)";
    // The header, the fuzzy and the obsolete entries are left out, a plural entry gives its first
    // form, and an empty text stays in as an empty string.
    const std::map<std::string, std::string> expected = {
        {"扫描", "Scan"}, {"长的键", "Long key \"quoted\""}, {"空的", ""}, {"文件在", "file in"}, {"紧接", "Next"}};
    EXPECT_EQ(ReadCatalog(po), expected);
    // A key counts as missing when it is absent or its text is empty. The result comes in byte
    // order, not in the order listed here.
    EXPECT_EQ(MissingKeys({"扫描", "猜的", "空的", "没有", "文件在"}, ReadCatalog(po)),
              (std::vector<std::string>{"没有", "猜的", "空的"}));
}

TEST(CatalogKeys, EveryShownKeyHasATextInEveryCatalog) {
    namespace fs = std::filesystem;
    const TKeys keys = ShownKeysOfTree(DORVALE_SOURCE_DIR);
    // The collector must see the window's sources at all.
    for (const char* key : {"扫描", "n/a", "目录", "未找到 MFT 根!", "正在扫描...", "语言"})
        EXPECT_EQ(keys.count(key), 1u) << key;
    const fs::path locale = fs::path(DORVALE_SOURCE_DIR) / "locale";
    // Languages are found by their default.po, so a newly added catalog is checked without a
    // change here.
    std::vector<std::string> languages;
    for (const auto& folder : fs::directory_iterator(locale))
        if (fs::exists(folder.path() / "default.po")) languages.push_back(folder.path().filename().string());
    // Without this check a language whose catalog is gone would simply not be looped over, and the
    // test would pass.
    for (const char* shipped : {"en", "de", "zh_CHS"})
        EXPECT_EQ(std::count(languages.begin(), languages.end(), shipped), 1) << shipped;
    for (const std::string& language : languages) {
        // Gathers the missing keys of a language, so that one failure names them together.
        std::string list;
        for (const std::string& key : MissingKeys(keys, ReadCatalog(ReadText(locale / language / "default.po"))))
            list += "\n  \"" + key + "\"";
        EXPECT_TRUE(list.empty()) << "shown keys without a text in locale/" << language << "/default.po:" << list;
    }
}

// The texts of messages and dialogs too, which no window walk reaches, speak as Linux desktops do.
TEST(CatalogKeys, TheEnglishAndGermanTextsNameNoWindowsNotion) {
    const std::regex windowsWords("Recycle Bin|Command Prompt|Explorer|Administrator|Run as|Windows|Eingabeaufforderung|"
                                  "ausführen|\\b[A-Z]:\\\\");
    const std::filesystem::path locale = std::filesystem::path(DORVALE_SOURCE_DIR) / "locale";
    for (const char* language : {"en", "de"})
        for (const auto& [key, text] : ReadCatalog(ReadText(locale / language / "default.po")))
            EXPECT_FALSE(std::regex_search(text, windowsWords)) << language << ": " << text;
}

}  // namespace
}  // namespace dorvale
