// The update check's decisions without a window: version order, the document's lines, day
// numbers, when a check is sent, and which addresses it may use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "update_check_logic.h"
#include "update_url.h"

namespace dorvale {
namespace {

// These tests call the update check's free functions directly with fixed inputs and compare what
// comes back, so they open no window and send no request. Most of them walk a table of cases and
// use SCOPED_TRACE so that a failure names its row. Sign reduces a comparison result to -1, 0 or
// 1, because the version test relies on the direction of CompareVersions and not on its size. The
// time zone test changes the TZ variable of the whole process and has to put it back before it
// ends.
int Sign(int order) { return (order > 0) - (order < 0); }

// Parts compare as whole numbers, so 3.9 is below 3.10. Missing parts count as zero, which makes
// "0" equal to the empty string, and leading zeros and outer blanks do not matter. The 30-digit
// parts exceed 64 bits and differ in their last digit, so a conversion to a built-in integer would
// fail here.
TEST(UpdateVersions, ComparePartByPart) {
    const struct {
        const char* A;
        const char* B;
        int Order;
    } cases[] = {
        {"3.10", "3.10", 0},   {"3.11", "3.10", 1},  {"3.9", "3.10", -1},  {"3.1", "3.10", -1},
        {"3.10", "3.9", 1},    {"3.9", "3.1", 1},    {"4", "3.10", 1},     {"3.10.0", "3.10", 0},
        {"03.010", "3.10", 0}, {"3.10.1", "3.10", 1}, {"10", "9.99", 1},   {" 3.11\t", "3.10", 1},
        {"4", "4.0.0", 0},     {"0", "", 0},         {"123456789012345678901234567890", "3.10", 1},
        {"3.123456789012345678901234567890", "3.123456789012345678901234567889", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
        EXPECT_EQ(Sign(CompareVersions(c.A, c.B)), c.Order);
        // The swapped call must give the opposite sign, so a case also catches an order that
        // depends on which argument comes first.
        EXPECT_EQ(Sign(CompareVersions(c.B, c.A)), -c.Order);
    }
}

// What the decimal reading got right stays so; 3.9 and 3.2 are no longer newer than 3.10.
TEST(UpdateVersions, NewerThanThisProgram) {
    // Malformed offers count as not newer. One leading plus and one trailing dot are tolerated, so
    // "+4" and "3.11." pass while "++4" and "4.." do not. "3.05" is refused because its second
    // part is 5, below 10.
    const struct {
        const char* Offered;
        bool Newer;
    } cases[] = {
        {"3.11", true}, {"4", true},   {"10", true},    {"3.10.1", true}, {"3.10", false}, {"3.1", false},
        {"3.05", false}, {"2.99", false}, {"3.9", false}, {"3.2", false},  {"", false},     {"abc", false},
        {"3.x", false}, {"-4", false}, {"3..1", false}, {"3,11", false},  {"v4", false},   {"4 5", false},
        {"+4", true},   {"4.", true},  {"3.11.", true}, {".", false},     {"+", false},    {"4..", false},
        {"++4", false}, {".4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Offered);
        EXPECT_EQ(IsNewerVersion(c.Offered), c.Newer);
    }
}

// A later line replaces an earlier one even when its value is empty: "VERSION=3.11" followed by
// "VERSION=" leaves no version. A last line without a line end still counts.
TEST(UpdateDocument, NamesBeforeTheFirstEqualsLaterLinesWin) {
    const struct {
        const char* Name;
        std::string_view Body;
        const char* Version;
        const char* InfoUrl;
    } cases[] = {
        {"CR LF", "VERSION=3.11\r\nINFOURL=https://a.example/\r\n", "3.11", "https://a.example/"},
        {"LF", "VERSION=3.11\nINFOURL=https://a.example/", "3.11", "https://a.example/"},
        {"CR", "VERSION=3.11\rINFOURL=https://a.example/\r", "3.11", "https://a.example/"},
        {"later wins", "VERSION=3.11\nVERSION=3.12\nINFOURL=x\nINFOURL=y\n", "3.12", "y"},
        {"value keeps its equals", "INFOURL=https://a.example/?a=b&c=d\n", "", "https://a.example/?a=b&c=d"},
        {"names are case-sensitive", "version=3.11\nInfoUrl=https://a.example/\n", "", ""},
        {"a blank is part of the name", "VERSION =3.11\n VERSION=3.12\n", "", ""},
        {"lines without equals", "hello\n\nVERSION\n=3.11\nVERSION=3.11\n", "3.11", ""},
        {"empty value", "VERSION=3.11\nVERSION=\n", "", ""},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TUpdateDocument document = ParseUpdateDocument(c.Body);
        EXPECT_EQ(document.Version, c.Version);
        EXPECT_EQ(document.InfoUrl, c.InfoUrl);
    }
}

TEST(UpdateDays, CountFromThe30thOfDecember1899) {
    using namespace std::chrono;
    EXPECT_EQ(DayNumber(year(1899) / December / 30), 0);
    EXPECT_EQ(DayNumber(year(1899) / December / 29), -1);
    EXPECT_EQ(DayNumber(year(1900) / January / 1), 2);
    // This is the offset between Unix time and these day numbers: 25569 plus the whole days since
    // 1970. The next date lies 20808 days after it, hence 46377.
    EXPECT_EQ(DayNumber(year(1970) / January / 1), 25569);
    EXPECT_EQ(DayNumber(year(2026) / December / 21), 46377);
}

// The day is the local one: the last second of 1 January 1970 in UTC is already the 2nd at +14.
TEST(UpdateDays, TodayIsTheLocalDate) {
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves just to tell an unset TZ from an empty one.
    const std::string before = saved ? saved : "";
    // POSIX zone strings count westwards, so "XYZ-14" is 14 hours ahead of UTC. Second 86399 is
    // 23:59:59 on 1 January in UTC and 13:59:59 on 2 January there.
    const struct {
        const char* Zone;
        std::int64_t Day;
    } cases[] = {{"UTC0", 25569}, {"XYZ-14", 25570}};
    for (const auto& c : cases) {
        setenv("TZ", c.Zone, 1);
        tzset();
        EXPECT_EQ(LocalDayNumber(86399), c.Day) << c.Zone;
    }
    // The checks above do not abort the test, so this is reached even after a failure and later
    // tests see the former zone.
    if (saved) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// An automatic check is held back only when the stored day equals today, so a stored day five days
// ahead still sends. A missing endpoint is silent for an automatic check and reported when the
// user asked.
TEST(UpdateSchedule, OnceADayAutomaticallyAlwaysWhenAskedNeverWithoutAnEndpoint) {
    constexpr std::int64_t kToday = 46377;
    using S = TUpdateCheckStep;
    const struct {
        const char* Name;
        TUpdateCheckRequest Request;
        TUpdateCheckStep Step;
    } cases[] = {
        {"first automatic check today", {true, false, false, true, kToday - 1, kToday}, S::Send},
        {"never checked", {true, false, false, true, 0, kToday}, S::Send},
        {"already checked today", {true, false, false, true, kToday, kToday}, S::Nothing},
        {"the clock went back", {true, false, false, true, kToday + 5, kToday}, S::Send},
        {"option off", {false, false, false, true, 0, kToday}, S::Nothing},
        {"asked, option off, checked today", {false, true, true, true, kToday, kToday}, S::Send},
        {"automatic, no endpoint", {true, false, false, false, 0, kToday}, S::Nothing},
        {"asked, no endpoint", {true, true, true, false, kToday, kToday}, S::ReportNoEndpoint},
        {"asked, option off, no endpoint", {false, true, true, false, 0, kToday}, S::ReportNoEndpoint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(NextUpdateCheckStep(c.Request), c.Step);
    }
}

TEST(UpdateUrls, OnlyHttpOrHttpsWithAHost) {
    const struct {
        const char* Text;
        bool Web;
    } cases[] = {
        {"https://example.org/new", true},   {"http://example.org:8080/a?b=c", true},
        {"HTTPS://Example.org/", true},      {"  https://example.org/  ", true},
        {"http://[::1]:8080/update.txt", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},      {"ftp://example.org/", false},
        {"http:///no-host", false},          {"https:example.org", false},
        {"mailto:someone@example.org", false}, {"/relative/page", false},
        {"", false},                         {"data:text/plain,hello", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(WebUrl(c.Text).has_value(), c.Web);
    }
}

}  // namespace
}  // namespace dorvale
