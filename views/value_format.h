// Sizes, counts, shares and times as the views show them. Pure functions of the value and the
// context; called once per painted cell on the UI thread.
#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <ctime>
#include <cstdint>
#include <optional>

#include "format_context.h"

namespace dorvale {

constexpr uint64_t kKB = 1024;
constexpr uint64_t kMB = 1024 * 1024;
constexpr uint64_t kGB = 1024 * 1024 * 1024;

// A size under the context's display unit: "1.5 KB", "1,023 字节", "0", "0.0 GB".
QString FormatSize(uint64_t size, const TFormatContext& ctx);
// A size change with its sign: "+1.5 KB", "-3.0 MB", "+0".
QString SignedSizeText(int64_t change, const TFormatContext& ctx);
// A whole number with the locale's group separators: "1,234,567".
QString CountText(int64_t count, const QLocale& locale);
// One decimal, no group separators, a blank and "%": "37.5 %".
QString PercentText(double percent, const QLocale& locale);
// Two decimals and "%" without a blank, for the drive usage labels: "37.50%".
QString UsagePercentText(double percent, const QLocale& locale);

// Converts UTC seconds to local calendar fields; the seam over localtime_r.
using TLocalTimeFn = bool (*)(time_t utc, struct tm& local);
bool SystemLocalTime(time_t utc, struct tm& local);

// A UTC date-time (days since 1899-12-30) moved into the local zone with the zone's rule for
// that date. None when the value or the system cannot represent it.
std::optional<double> UTCToLocalDateTime(double utc, TLocalTimeFn localTime = SystemLocalTime);
// Short date with a four-digit year, a blank, long time (without a zone name) of the local
// time; empty when the value cannot be converted.
QString DateTimeText(double utc, const QLocale& locale, TLocalTimeFn localTime = SystemLocalTime);
// The same text of a local date and time.
QString LocalDateTimeText(const QDate& date, const QTime& time, const QLocale& locale);

}  // namespace dorvale
