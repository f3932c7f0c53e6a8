#include <gtest/gtest.h>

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

TEST_F(Translation, TheEnglishCatalogTranslatesTheWindowTexts) {
    SetTranslationCatalogDir(DORVALE_CATALOG_DIR);
    SetTranslationLanguage("en");
    EXPECT_EQ(Translate("正在扫描..."), "Scanning...");
    EXPECT_EQ(Translate("以管理员身份重新启动"), "Restart as Administrator");
    EXPECT_EQ(Translate("字节"), "Bytes");
    EXPECT_EQ(Translate("n/a"), "n/a");
}

}  // namespace
}  // namespace dorvale
