/*
 * Checks the plain conversions between setting text and values: booleans, 64-bit integers,
 * rectangles and column orders. Tables pair a text with the value expected, where nullopt means
 * the text is refused, so a parser that trims or guesses fails here. The tests touch no file and
 * share no state.
 */
#include <gtest/gtest.h>

#include "setting_values.h"

namespace dorvale {
namespace {

TEST(SettingValues, BooleansReadAsTheSixWordsInAnyCase) {
    const struct {
        const char* Text;
        std::optional<bool> Value;
    } cases[] = {
        {"TRUE", true},   {"true", true},   {"Yes", true},    {"Y", true},      {"y", true},
        {"FALSE", false}, {"false", false}, {"NO", false},    {"n", false},     {"", std::nullopt},
        {"1", std::nullopt}, {"0", std::nullopt}, {"yes ", std::nullopt}, {"T", std::nullopt},
        {"TRUEX", std::nullopt},
    };
    // The text is printed in quotes so that an empty one or a trailing blank shows in a failure.
    for (const auto& c : cases) EXPECT_EQ(ParseSettingBool(c.Text), c.Value) << '"' << c.Text << '"';
    EXPECT_STREQ(SettingBoolText(true), "TRUE");
    EXPECT_STREQ(SettingBoolText(false), "FALSE");
}

TEST(SettingValues, IntegersAreDecimalWithinSixtyFourBits) {
    const struct {
        const char* Text;
        std::optional<int64_t> Value;
    } cases[] = {
        {"0", 0},
        {"372", 372},
        {"-5", -5},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+5", std::nullopt},
        {"12px", std::nullopt},
        {"0x10", std::nullopt},
        {" 7", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSettingInt(c.Text), c.Value) << '"' << c.Text << '"';
}

TEST(SettingValues, RectanglesAreFourCommaSeparatedIntegers) {
    EXPECT_EQ(ParseSettingRect("10,-20,1290,641"), (std::array<int, 4>{10, -20, 1290, 641}));
    // The last text has four fields, but 99999999999 does not fit an int.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,,3,4", "1,2,3,x", "1,2,3,99999999999"})
        EXPECT_EQ(ParseSettingRect(bad), std::nullopt) << bad;
    EXPECT_EQ(SettingRectText({-1, -1, 1264, 601}), "-1,-1,1264,601");
    EXPECT_EQ(DesktopSizedKey("NormPos", 1920, 1080), "NormPos(1920x1080)");
}

TEST(SettingValues, ColumnPositionsMustBeAPermutation) {
    EXPECT_TRUE(IsPermutation({}));
    EXPECT_TRUE(IsPermutation({2, 0, 1}));
    EXPECT_FALSE(IsPermutation({0, 0, 1}));
    // Three distinct values are not enough: 3 lies outside 0 to 2.
    EXPECT_FALSE(IsPermutation({0, 1, 3}));
    EXPECT_FALSE(IsPermutation({-1, 0, 1}));
}

}  // namespace
}  // namespace dorvale
