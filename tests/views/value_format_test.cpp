/*
 * Checks the texts and shapes shown in the table cells: sizes, counts, percentages, dates in local
 * time, and the bar that draws a share. The number tests pass an explicit locale, so the results
 * do not depend on the machine's settings. The date tests run in a fixture that switches the
 * process to one fixed time zone and restores the old one afterwards. The bar is checked twice,
 * first as plain rectangles and then as pixels painted into an image.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <ctime>

#include "share_bar.h"
#include "value_format.h"

namespace dorvale {
namespace {

const QLocale kEnglishUS(QLocale::English, QLocale::UnitedStates);

// Translate is left unset here, and the unit words then come out as their untranslated keys.
TFormatContext Context(TDisplayUnit unit) {
    TFormatContext ctx;
    ctx.Locale = kEnglishUS;
    ctx.Unit = unit;
    return ctx;
}

struct TSizeCase {
    TDisplayUnit Unit;
    uint64_t Size;
    const char* Text;
};

TEST(FormatSize, UnitsRoundingAndLimits) {
    using U = TDisplayUnit;
    // The dynamic unit is chosen before rounding: 1048575 is still below 1 MB, and 1048575 / 1024
    // = 1023.999 rounds up to 1,024.0 KB. GB is the largest unit, so 1 << 40 stays at 1,024.0 GB.
    // Zero has no unit word in Dynamic and Bytes but keeps it in the fixed larger units.
    const TSizeCase cases[] = {
        {U::Dynamic, 0, "0"},
        {U::Dynamic, 1, "1 字节"},
        {U::Dynamic, 1023, "1,023 字节"},
        {U::Dynamic, 1024, "1.0 KB"},
        {U::Dynamic, 1536, "1.5 KB"},
        {U::Dynamic, 1048575, "1,024.0 KB"},
        {U::Dynamic, 1048576, "1.0 MB"},
        {U::Dynamic, 1ull << 40, "1,024.0 GB"},
        {U::Dynamic, UINT64_MAX, "17,179,869,184.0 GB"},
        {U::Bytes, 0, "0"},
        {U::Bytes, 1048576, "1,048,576"},
        {U::Bytes, 1023, "1,023"},
        {U::KB, 0, "0.0 KB"},
        {U::KB, 1048576, "1,024.0 KB"},
        {U::MB, 1536, "0.0 MB"},
        {U::MB, 1ull << 40, "1,048,576.0 MB"},
        {U::GB, 0, "0.0 GB"},
        {U::GB, 500, "0.0 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSize(c.Size, Context(c.Unit)), QString::fromUtf8(c.Text))
            << "unit " << static_cast<int>(c.Unit) << ", size " << c.Size;
}

TEST(FormatSize, UnitWordsPassThroughTheLookup) {
    TFormatContext ctx = Context(TDisplayUnit::Dynamic);
    // The brackets mark text that went through the lookup, so "2.0 <KB>" shows that the unit is
    // looked up by itself, without the number.
    ctx.Translate = [](const QString& key) { return key == QStringLiteral("字节") ? QStringLiteral("bytes") : "<" + key + ">"; };
    EXPECT_EQ(FormatSize(7, ctx), QStringLiteral("7 bytes"));
    EXPECT_EQ(FormatSize(2048, ctx), QStringLiteral("2.0 <KB>"));
    EXPECT_EQ(FormatSize(3ull << 20, ctx), QStringLiteral("3.0 <MB>"));
    EXPECT_EQ(FormatSize(5ull << 30, ctx), QStringLiteral("5.0 <GB>"));
}

TEST(FormatSize, FollowsTheLocale) {
    TFormatContext ctx = Context(TDisplayUnit::Dynamic);
    ctx.Locale = QLocale(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatSize(1048575, ctx), QStringLiteral("1.024,0 KB"));
    // 1234.56 rounds to one decimal and takes the locale's decimal mark, but unlike sizes and
    // counts it gets no thousands separator.
    EXPECT_EQ(PercentText(1234.56, ctx.Locale), QStringLiteral("1234,6 %"));
}

TEST(NumberTexts, CountsAndPercentages) {
    EXPECT_EQ(CountText(1234567, kEnglishUS), QStringLiteral("1,234,567"));
    EXPECT_EQ(CountText(0, kEnglishUS), QStringLiteral("0"));
    EXPECT_EQ(PercentText(37.5, kEnglishUS), QStringLiteral("37.5 %"));
    EXPECT_EQ(PercentText(100, kEnglishUS), QStringLiteral("100.0 %"));
    EXPECT_EQ(PercentText(1234.5, kEnglishUS), QStringLiteral("1234.5 %"));
    EXPECT_EQ(UsagePercentText(37.5, kEnglishUS), QStringLiteral("37.50%"));
}

// Before day zero the fraction still counts forward in the day: 1899-12-29 06:00 is -1.25.
double DateTimeValue(int y, int m, int d, int hh, int mm, int ss) {
    // Whole days are counted from 1899-12-30, which is day zero; earlier dates give negative
    // numbers.
    const double day = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
    const double time = ((hh * 60 + mm) * 60 + ss) / 86400.0;
    // Adding 06:00 to day -1 would give -0.75, which in this scheme reads as 18:00 on day zero, so
    // the fraction is subtracted instead.
    return day < 0 ? day - time : day + time;
}

class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The value is copied because the pointer from getenv may no longer be valid once setenv
        // has run. An empty optional means TZ was unset, which differs from set but empty.
        FSaved = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        // The C library picks up a changed TZ when tzset runs, so it is called after the change
        // here and after the restore in TearDown.
        tzset();
    }
    void TearDown() override {
        if (FSaved) setenv("TZ", FSaved->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> FSaved;
};

TEST_F(LocalTime, EachDateGetsItsOwnSeasonsOffset) {
    struct {
        double Utc;
        double Local;
    } const cases[] = {
        {DateTimeValue(2023, 7, 1, 12, 0, 0), DateTimeValue(2023, 7, 1, 14, 0, 0)},      // summer +2
        {DateTimeValue(2023, 1, 15, 12, 0, 0), DateTimeValue(2023, 1, 15, 13, 0, 0)},    // winter +1
        {DateTimeValue(2023, 3, 26, 0, 59, 59), DateTimeValue(2023, 3, 26, 1, 59, 59)},  // last second of winter
        {DateTimeValue(2023, 3, 26, 1, 0, 0), DateTimeValue(2023, 3, 26, 3, 0, 0)},      // first of summer
        {DateTimeValue(2023, 12, 31, 23, 30, 0), DateTimeValue(2024, 1, 1, 0, 30, 0)},   // across the year
        {DateTimeValue(1899, 12, 29, 12, 0, 0), DateTimeValue(1899, 12, 29, 13, 0, 0)},  // before day zero
    };
    for (const auto& c : cases) {
        const auto local = UTCToLocalDateTime(c.Utc);
        ASSERT_TRUE(local.has_value()) << c.Utc;
        // The tolerance is half a millisecond, expressed in days. It absorbs floating-point error
        // yet still catches a result that is one second off.
        EXPECT_NEAR(*local, c.Local, 0.5 / 86400000) << c.Utc;
    }
}

TEST_F(LocalTime, TextUsesShortDateAndLongTimeWithoutZone) {
    EXPECT_EQ(DateTimeText(DateTimeValue(2023, 7, 1, 12, 0, 5), kEnglishUS), QStringLiteral("7/1/2023 2:00:05 PM"));
    EXPECT_EQ(DateTimeText(DateTimeValue(2023, 1, 15, 12, 0, 5), kEnglishUS), QStringLiteral("1/15/2023 1:00:05 PM"));
    EXPECT_EQ(DateTimeText(DateTimeValue(2023, 1, 15, 12, 0, 5), QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("15.01.2023 13:00:05"));
    // A locale whose year has four digits already keeps them.
    EXPECT_EQ(LocalDateTimeText(QDate(2026, 12, 20), QTime(23, 1, 2), QLocale(QLocale::Chinese, QLocale::China))
                  .left(10),
              QStringLiteral("2026/12/20"));
}

// A converter that reports failure for any input, passed in place of the default one.
bool RejectingLocalTime(time_t, struct tm&) { return false; }

TEST_F(LocalTime, UnconvertibleValuesGiveNoText) {
    // 45108.5 is noon on 2023-07-01, a value the default converter handles, so the missing result
    // comes from the rejected conversion alone.
    EXPECT_FALSE(UTCToLocalDateTime(45108.5, RejectingLocalTime).has_value());
    EXPECT_TRUE(DateTimeText(45108.5, kEnglishUS, RejectingLocalTime).isEmpty());
    // 3e6 days after day zero falls beyond the year 10000; the other values are far out of range
    // or not a number.
    for (double v : {1e300, -1e300, std::nan(""), 3e6})
        EXPECT_TRUE(DateTimeText(v, kEnglishUS).isEmpty()) << v;
}

struct TBarCase {
    QRect Cell;
    float Percent;
    int Indent;
    QRect Fill;
    QRect Frame;
};

TEST(ShareBar, GeometryFollowsIndentAndShare) {
    // An indent level takes 8% of the cell width, and the share applies to what remains. For 125
    // pixels and level 7 the indent is 70, the frame gets 55, and 37.5% of 55 = 20.6 is cut to 20.
    // Both rectangles are one pixel shorter than the cell.
    const TBarCase cases[] = {
        {QRect(0, 0, 125, 18), 50.0f, 0, QRect(0, 0, 62, 17), QRect(0, 0, 125, 17)},
        {QRect(10, 5, 125, 18), 100.0f, 1, QRect(20, 5, 115, 17), QRect(20, 5, 115, 17)},
        {QRect(0, 0, 125, 18), 37.5f, 7, QRect(70, 0, 20, 17), QRect(70, 0, 55, 17)},
        {QRect(0, 0, 125, 18), 0.0f, 2, QRect(20, 0, 0, 17), QRect(20, 0, 105, 17)},
    };
    for (const auto& c : cases) {
        const auto g = ShareBarGeometry(c.Cell, c.Percent, c.Indent, 0);
        EXPECT_EQ(g.Fill, c.Fill) << c.Percent << "% indent " << c.Indent;
        EXPECT_EQ(g.Frame, c.Frame) << c.Percent << "% indent " << c.Indent;
    }
}

TEST(ShareBar, PaletteDarkensWithDepthAndRepeats) {
    EXPECT_EQ(ShareBarColour(0), QColor(157, 164, 255));
    EXPECT_EQ(ShareBarColour(5), QColor(67, 112, 255));
    // The palette has a period of six, so 13 lands on the same colour as 1.
    EXPECT_EQ(ShareBarColour(6), ShareBarColour(0));
    EXPECT_EQ(ShareBarColour(13), QColor(139, 153, 255));
}

TEST(ShareBar, PaintsFillAndFrameInsideTheCell) {
    QImage image(40, 10, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the checks below need a known background.
    image.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends the painting before the pixels are
        // read.
        QPainter p(&image);
        DrawShareBar(p, QRect(0, 0, 40, 10), 50.0f, 1, 1);  // indent 3, bar 18
    }
    const QColor fill = ShareBarColour(1);
    EXPECT_EQ(image.pixelColor(2, 4), QColor(Qt::white));  // indent stays clear
    EXPECT_EQ(image.pixelColor(3, 0), kShareBarFrameColour);
    EXPECT_EQ(image.pixelColor(39, 4), kShareBarFrameColour);  // frame reaches the right edge
    EXPECT_EQ(image.pixelColor(10, 8), kShareBarFrameColour);  // frame bottom, one above the cell's
    EXPECT_EQ(image.pixelColor(10, 9), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, 4), fill);
    EXPECT_EQ(image.pixelColor(20, 4), fill);  // last filled column: 3 + 18 - 1
    EXPECT_EQ(image.pixelColor(21, 4), QColor(Qt::white));
}

}  // namespace
}  // namespace dorvale
