/*
 * Checks text lookup against compiled catalogs: a folder and a language are set first, then keys
 * are translated. Both settings outlive a single test, so the fixture clears them after each one.
 * A key without a translation comes back unchanged, which is how the tests see that no catalog
 * matched.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog_folders.h"
#include "temp_dir.h"
#include "translation.h"

namespace dorvale {
namespace {

class Translation : public ::testing::Test {
protected:
    void TearDown() override {
        SetTranslationCatalogDir("");
        SetTranslationLanguage("");
    }
};

TEST_F(Translation, LooksUpByKeyAndFallsBackToTheKey) {
    SetTranslationCatalogDir(DORVALE_TEST_LOCALE_DIR);
    SetTranslationLanguage("xx");
    EXPECT_EQ(Translate("你好"), "Hello");
    EXPECT_EQ(Translate("没有这个"), "没有这个");
    EXPECT_EQ(Translate(""), "");
    EXPECT_EQ(TranslatePlural("文件在", "文件在", 1), "file in");
    EXPECT_EQ(TranslatePlural("文件在", "文件在", 4), "files in");
    EXPECT_EQ(TranslatePlural("文件在", "文件在", 5000000000), "files in");
    // Without a catalog entry the count still picks between the two given texts: 2 takes the
    // second.
    EXPECT_EQ(TranslatePlural("一", "多", 2), "多");
}

TEST_F(Translation, SwitchesByCodeWhateverTheSystemLocale) {
    SetTranslationCatalogDir(DORVALE_TEST_LOCALE_DIR);
    SetTranslationLanguage("de");
    EXPECT_EQ(Translate("你好"), "Hallo");
    SetTranslationLanguage("de_AT");  // a regional code falls back to its language
    EXPECT_EQ(Translate("你好"), "Hallo");
    SetTranslationLanguage("xx");
    EXPECT_EQ(Translate("你好"), "Hello");
    SetTranslationLanguage("qq");  // no catalog: the keys themselves
    EXPECT_EQ(Translate("你好"), "你好");
}

// A catalog folder as users leave it: folders of any case, a hidden one, a plain file.
void MakeCatalogFolder(const TTempDir& dir) {
    namespace fs = std::filesystem;
    // Only EN and zh_chs get a catalog, and each a foreign one: EN holds that of xx and zh_chs
    // that of de. So "Hello" or "Hallo" tells which folder was opened.
    for (const char* name : {"xx", "EN", "de", ".git", "zh_chs"})
        fs::create_directories(dir.File(name) + "/LC_MESSAGES");
    fs::copy_file(std::string(DORVALE_TEST_LOCALE_DIR) + "/xx/LC_MESSAGES/default.mo",
                  dir.File("EN/LC_MESSAGES/default.mo"));
    fs::copy_file(std::string(DORVALE_TEST_LOCALE_DIR) + "/de/LC_MESSAGES/default.mo",
                  dir.File("zh_chs/LC_MESSAGES/default.mo"));
    WriteText(dir.File("README"), "not a language\n");
}

TEST_F(Translation, LanguageFoldersAreListedSortedAndFoundWhateverTheirCase) {
    TTempDir dir;
    MakeCatalogFolder(dir);
    // Sorted by bytes, so capitals come first: "EN" before "de". The hidden folder and the plain
    // file are left out, and a missing folder gives an empty list.
    EXPECT_EQ(ListCatalogFolders(dir.Path()), (std::vector<std::string>{"EN", "de", "xx", "zh_chs"}));
    EXPECT_TRUE(ListCatalogFolders(dir.File("missing")).empty());
    struct TCase {
        const char* Name;
        const char* Folder;
    };
    // The answer is the spelling on disk, not the one asked for, and empty when nothing matches. A
    // hidden folder is not found even by its exact name.
    for (const TCase& c : std::vector<TCase>{
             {"en", "EN"}, {"EN", "EN"}, {"De", "de"}, {"zh_CHS", "zh_chs"}, {"fr", ""}, {"", ""}, {".git", ""}})
        EXPECT_EQ(FindCatalogFolder(dir.Path(), c.Name), c.Folder) << c.Name;

    SetTranslationCatalogDir(dir.Path());
    // Region and encoding are dropped and case is ignored, so "EN_gb.UTF-8" ends at the folder EN.
    for (const char* code : {"en", "en_US", "EN_gb.UTF-8"}) {
        SetTranslationLanguage(code);
        EXPECT_EQ(Translate("你好"), "Hello") << code;
    }
    // Here the part after the underscore belongs to the folder's name, so the whole code has to be
    // tried before it is shortened to "zh".
    SetTranslationLanguage("zh_CHS");
    EXPECT_EQ(Translate("你好"), "Hallo");
    SetTranslationLanguage("fr");
    EXPECT_EQ(Translate("你好"), "你好");
}

// Uses the real English catalog, so rewording one of these entries there means changing it here as
// well.
TEST_F(Translation, TheEnglishCatalogTranslatesTheWindowTexts) {
    SetTranslationCatalogDir(DORVALE_CATALOG_DIR);
    SetTranslationLanguage("en");
    EXPECT_EQ(Translate("正在扫描..."), "Scanning...");
    EXPECT_EQ(Translate("以管理员身份重新启动"), "Restart with Root Rights");
    EXPECT_EQ(Translate("字节"), "Bytes");
    EXPECT_EQ(Translate("n/a"), "n/a");
}

}  // namespace
}  // namespace dorvale
