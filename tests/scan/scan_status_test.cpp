/*
 * Checks the texts shown during and after a scan, and the throttle that limits how often progress
 * is shown. Words follow the language that is set, while separators follow the locale passed in.
 * The language is shared by the whole process, so each test of texts sets the catalog folder and
 * the language first.
 */
#include <gtest/gtest.h>

#include "scan_status.h"
#include "translation.h"

namespace dorvale {
namespace {

using namespace std::chrono_literals;

TEST(ScanStatus, TextsInEnglishWithTheLocalesSeparators) {
    SetTranslationCatalogDir(DORVALE_CATALOG_DIR);
    SetTranslationLanguage("en");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(ScanningStatus(1234, 56789, us), "Scanning... (Folders: 1,234  Files: 56,789)");
    EXPECT_EQ(CompletedStatus(3270, false, us), "Scan completed in 3.27 seconds");
    // 1234.567 seconds are rounded to 1234.57, without the thousands separator that the counts
    // get.
    EXPECT_EQ(CompletedStatus(1234567, true, us), "Scan completed in 1234.57 seconds (Cancelled)");
    // The language is still English; only the decimal comma comes from the German locale.
    EXPECT_EQ(CompletedStatus(1050, false, QLocale(QLocale::German, QLocale::Germany)), "Scan completed in 1,05 seconds");
    EXPECT_EQ(ErrorStatus("Did not read correct number of bytes"), "Error: Did not read correct number of bytes");
    // Counted in units of 1024 * 1024 bytes: 129394278 / 1048576 is 123.4.
    EXPECT_EQ(ReaderStatus(129394278, us), "Scanning... (123.4 MB)");
    EXPECT_EQ(ReaderStatus(0, QLocale(QLocale::German, QLocale::Germany)), "Scanning... (0,0 MB)");
    SetTranslationLanguage("qq");
    EXPECT_EQ(ScanningStatus(1, 2, us), "正在扫描... (文件夹: 1  文件: 2)");
    EXPECT_EQ(CompletedStatus(1050, true, us), "扫描完成 1.05 秒 (已取消)");
}

TEST(ScanStatus, WarningsFollowTheCompletedText) {
    SetTranslationCatalogDir(DORVALE_CATALOG_DIR);
    SetTranslationLanguage("en");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(CompletedStatus(3270, false, {}, us), "Scan completed in 3.27 seconds");
    EXPECT_EQ(CompletedStatus(3270, true, {"3 MFT records could not be read", "fallback"}, us),
              "Scan completed in 3.27 seconds (Cancelled); 3 MFT records could not be read; fallback");
}

TEST(ScanStatus, ProgressShowsOnGrowthOrOncePerSecond) {
    TProgressThrottle throttle;
    const auto t0 = TProgressThrottle::TClock::now();
    EXPECT_TRUE(throttle.Pass(0, 0, t0));
    EXPECT_FALSE(throttle.Pass(0, 0, t0 + 500ms));
    EXPECT_FALSE(throttle.Pass(3, 5, t0 + 900ms));
    // At the same moment 3 and 5 were too little growth, 6 and 5 are enough. This pass restarts
    // the clock: 1900 ms is exactly one second later and is still held back, 1901 ms goes through.
    EXPECT_TRUE(throttle.Pass(6, 5, t0 + 900ms));
    EXPECT_FALSE(throttle.Pass(6, 6, t0 + 1900ms));
    EXPECT_TRUE(throttle.Pass(6, 6, t0 + 1901ms));
}

}  // namespace
}  // namespace dorvale
