// Conversions between FILETIME ticks, Unix time and OLE Automation dates. Pure functions.
#pragma once
#include <cstdint>
#include <string>

namespace dorvale {

// FILETIME (100-ns ticks since 1601-01-01 UTC) as an OLE date, exact to the millisecond;
// values beyond year 9999 give 1601-01-01 (-109205.0).
double FileTimeToDateTime(uint64_t ticks);

// Seconds and nanoseconds since 1970-01-01 UTC as an OLE date, exact to the millisecond;
// times before 1601 or beyond year 9999 give 1601-01-01 (-109205.0).
double UnixTimeToDateTime(int64_t seconds, uint32_t nanoseconds);

// Milliseconds since 1970-01-01 UTC of an OLE date.
int64_t DateTimeToUnixMs(double dateTime);

// "2019-03-03T10:02:39Z" (UTC, whole seconds).
std::string DateTimeToIsoUtc(double dateTime);

}  // namespace dorvale
