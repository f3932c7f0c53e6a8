#include <gtest/gtest.h>

#include <cstdint>

#include "dump_image.h"
#include "filetime.h"
#include "mft_record.h"

namespace dorvale::test {
namespace {

constexpr double kMsPerDay = 86400000.0;

struct TTimeCase {
    const char* What;
    uint64_t Ticks;
    double Days;     // whole days since 1899-12-30 (negative before it)
    int64_t MsOfDay;
};

TEST(FileTimeToDateTime, ConvertsToTheMillisecond) {
    const TTimeCase cases[] = {
        {"the OLE epoch", Ticks(1899, 12, 30), 0, 0},
        {"noon of the epoch", Ticks(1899, 12, 30, 12), 0, 43200000},
        {"a time with milliseconds", Ticks(2019, 3, 3, 10, 2, 39, 123), 43527, 36159123},
        {"the last millisecond of 9999", Ticks(9999, 12, 31, 23, 59, 59, 999), 2958465, 86399999},
        // Before the epoch the time of day counts away from zero: -1.25 is 1899-12-29 06:00.
        {"the day before the epoch, 06:00", Ticks(1899, 12, 29, 6), -1, 21600000},
        {"1601-01-01 00:00:00.001", 10000, -109205, 1},
    };
    for (const TTimeCase& c : cases) {
        const double fraction = static_cast<double>(c.MsOfDay) / kMsPerDay;
        const double expected = c.Days < 0 ? c.Days - fraction : c.Days + fraction;
        EXPECT_DOUBLE_EQ(FileTimeToDateTime(c.Ticks), expected) << c.What;
        // Ticks finer than a millisecond are dropped, not rounded.
        EXPECT_EQ(FileTimeToDateTime(c.Ticks + 9999), FileTimeToDateTime(c.Ticks)) << c.What;
    }
}

TEST(FileTimeToDateTime, RoundTripsEveryMillisecondOfADay) {
    const uint64_t day = Ticks(2024, 2, 29);
    const int64_t dayMs = static_cast<int64_t>(day / 10000) - 11644473600000LL;
    for (int64_t ms = 0; ms < 86400000; ms += 997)
        ASSERT_EQ(DateTimeToUnixMs(FileTimeToDateTime(day + static_cast<uint64_t>(ms) * 10000)), dayMs + ms)
            << ms;
}

TEST(FileTimeToDateTime, UnconvertibleValuesGive1601) {
    const uint64_t unconvertible[] = {
        0,                                 // 1601-01-01 itself is the "no date" value
        Ticks(10000, 1, 1),                // the first tick after 9999
        Ticks(30828, 9, 14),               // near the largest signed FILETIME
        (1ULL << 63) - 1,
        1ULL << 63,
        UINT64_MAX,
    };
    for (uint64_t t : unconvertible) EXPECT_EQ(FileTimeToDateTime(t), kNoDate) << t;
    EXPECT_EQ(kNoDate, -109205.0);
}

// Walked files carry Unix times; any time a file system holds converts as its FILETIME would.
TEST(UnixTimeToDateTime, AgreesWithFileTimeAndGives1601OutsideItsRange) {
    constexpr int64_t k1601 = -11644473600;  // Unix seconds of 1601-01-01
    const struct {
        int64_t Seconds;
        uint32_t Nanoseconds;
    } convertible[] = {
        {0, 0}, {-1, 999999999}, {1551607359, 123456789}, {k1601, 1000000}, {k1601 + 86399, 0},
        {253402300799, 999000000},  // the last millisecond of 9999
    };
    for (const auto& c : convertible) {
        const uint64_t ticks = static_cast<uint64_t>(c.Seconds - k1601) * 10000000 + c.Nanoseconds / 100;
        EXPECT_DOUBLE_EQ(UnixTimeToDateTime(c.Seconds, c.Nanoseconds), FileTimeToDateTime(ticks)) << c.Seconds;
    }
    const int64_t outOfRange[] = {
        253402300800,         // 10000-01-01
        100000000000000000,   // milliseconds of it overflow 64 bits
        INT64_MAX, k1601 - 1, -100000000000000000, INT64_MIN,
    };
    for (int64_t s : outOfRange) {
        EXPECT_EQ(UnixTimeToDateTime(s, 0), kNoDate) << s;
        EXPECT_EQ(UnixTimeToDateTime(s, 999999999), kNoDate) << s;
    }
}

}  // namespace
}  // namespace dorvale::test
