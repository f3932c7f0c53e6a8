/*
 * Reduces both time formats to a whole day count plus the milliseconds of that day, which one
 * helper joins into an OLE date. Input outside the years 1601 to 9999 gives kNoDate. The way back
 * splits the double again, and the text form is built on those milliseconds.
 */
#include "filetime.h"

#include "mft_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace dorvale {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kDays1601To1899 = 109205;  // 1601-01-01 .. 1899-12-30
constexpr int64_t kDays1601To1970 = 134774;
// 1601-01-01 .. 10000-01-01
constexpr int64_t kDays1601To10000 = 3067671;
constexpr int64_t kSecondsPerDay = 86400;

// Day -1 at 06:00 becomes -1.25, not -0.75: the whole part names the day, the fraction the time
// within it.
double DaysAndMsToDateTime(int64_t daysSince1899, int64_t msOfDay) {
    const double fraction = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    // Before 1899-12-30 the time of day still counts forward, away from zero.
    return daysSince1899 < 0 ? static_cast<double>(daysSince1899) - fraction
                             : static_cast<double>(daysSince1899) + fraction;
}

}  // namespace

double FileTimeToDateTime(uint64_t ticks) {
    const uint64_t ms = ticks / 10000;
    const uint64_t days = ms / kMsPerDay;
    if (ticks >= (1ULL << 63) || days >= static_cast<uint64_t>(kDays1601To10000)) return kNoDate;
    return DaysAndMsToDateTime(static_cast<int64_t>(days) - kDays1601To1899,
                               static_cast<int64_t>(ms % kMsPerDay));
}

double UnixTimeToDateTime(int64_t seconds, uint32_t nanoseconds) {
    // Split before scaling: a file system may hold seconds whose milliseconds overflow.
    int64_t days = seconds / kSecondsPerDay;
    int64_t secondOfDay = seconds % kSecondsPerDay;
    // Division rounds toward zero, so times before 1970 can leave a negative rest: second -1 gives
    // day 0, rest -1, corrected to day -1, second 86399.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    // Times a FILETIME cannot hold convert as an unconvertible FILETIME does.
    if (days < -kDays1601To1970 || days >= kDays1601To10000 - kDays1601To1970) return kNoDate;
    const int64_t msOfDay = secondOfDay * 1000 + std::min<uint32_t>(nanoseconds, 999999999) / 1000000;
    return DaysAndMsToDateTime(days + kDays1601To1970 - kDays1601To1899, msOfDay);
}

int64_t DateTimeToUnixMs(double dateTime) {
    const double whole = std::trunc(dateTime);
    // The sign belongs to the day alone: -1.25 splits into day -1 and 0.25, six hours into it.
    const double fraction = std::fabs(dateTime - whole);
    const int64_t days = static_cast<int64_t>(whole) - (kDays1601To1970 - kDays1601To1899);
    return days * kMsPerDay + std::llround(fraction * static_cast<double>(kMsPerDay));
}

std::string DateTimeToIsoUtc(double dateTime) {
    const int64_t ms = DateTimeToUnixMs(dateTime);
    // Rounds down before 1970 too: -1 ms gives second -1, where plain division would give 0.
    time_t secs = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    struct tm parts {};
    gmtime_r(&secs, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

}  // namespace dorvale
