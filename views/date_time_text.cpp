// Date-times: days since 1899-12-30 with the time of day as fraction, UTC in the table.
#include <QDate>
#include <QTime>
#include <cmath>

#include "value_format.h"

namespace dorvale {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01
// Years 1 to 9999, the range a date-time value covers.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958466;

const QDate kDayZero(1899, 12, 30);

struct TDayAndMs {
    int64_t Day;  // may be negative
    int64_t Ms;   // 0 .. kMsPerDay-1, time of day
};

// The fraction is the time of day also before day zero: -1.25 is 1899-12-29 06:00.
std::optional<TDayAndMs> Decode(double value) {
    if (!std::isfinite(value) || value < kFirstDay || value >= kLastDay) return std::nullopt;
    const double whole = std::trunc(value);
    int64_t day = static_cast<int64_t>(whole);
    int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += value < 0 ? -1 : 1;
    }
    return TDayAndMs{day, ms};
}

double Encode(int64_t day, int64_t ms) {
    const double fraction = static_cast<double>(ms) / kMsPerDay;
    return day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
}

// Removes the time-zone field ('t') from a Qt time format, keeping quoted text.
QString WithoutZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        out.append(c);
    }
    return out.simplified();
}

// Widens a two-digit year ("yy") of a date format to four digits, keeping quoted text.
QString WithFourDigitYear(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        qsizetype run = 0;
        while (!quoted && i + run < format.size() && format[i + run] == QLatin1Char('y')) ++run;
        if (run > 0) {
            out += run == 2 ? QStringLiteral("yyyy") : format.mid(i, run);
            i += run - 1;
            continue;
        }
        out.append(c);
    }
    return out;
}

}  // namespace

bool SystemLocalTime(time_t utc, struct tm& local) { return localtime_r(&utc, &local) != nullptr; }

std::optional<double> UTCToLocalDateTime(double utc, TLocalTimeFn localTime) {
    const auto d = Decode(utc);
    if (!d) return std::nullopt;
    const time_t seconds = static_cast<time_t>((d->Day - kUnixEpochDay) * 86400 + d->Ms / 1000);
    struct tm t {};
    if (!localTime(seconds, t)) return std::nullopt;
    const QDate date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    if (!date.isValid()) return std::nullopt;
    const int64_t ms = ((t.tm_hour * 60 + t.tm_min) * 60 + t.tm_sec) * 1000LL + d->Ms % 1000;
    return Encode(kDayZero.daysTo(date), ms);
}

QString DateTimeText(double utc, const QLocale& locale, TLocalTimeFn localTime) {
    const auto local = UTCToLocalDateTime(utc, localTime);
    if (!local) return {};
    const auto d = Decode(*local);
    if (!d) return {};
    return LocalDateTimeText(kDayZero.addDays(d->Day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(d->Ms)),
                             locale);
}

QString LocalDateTimeText(const QDate& date, const QTime& time, const QLocale& locale) {
    return locale.toString(date, WithFourDigitYear(locale.dateFormat(QLocale::ShortFormat))) + QLatin1Char(' ') +
           locale.toString(time, WithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

}  // namespace dorvale
