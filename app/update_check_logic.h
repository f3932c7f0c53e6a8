// The update check's decisions without a window or a network: reading the update document,
// comparing version numbers, and whether a check is due. Pure functions, any thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace dorvale {

// The version this program announces itself as.
inline constexpr std::string_view kOwnVersion = "3.10";
// A larger answer is not an update document.
inline constexpr std::int64_t kMaxUpdateDocumentBytes = 64 * 1024;
// The whole request, from connecting to the last byte of the answer.
inline constexpr int kUpdateTimeoutMs = 60000;

// Lines "name=value"; the later of two lines with the same name wins.
struct TUpdateDocument {
    std::string Version;
    std::string InfoUrl;
};
TUpdateDocument ParseUpdateDocument(std::string_view body);

// Dotted numbers compared part by part, missing parts counting as 0, so 3.10 > 3.9 > 3.1 and
// 4 > 3.10. Text that is not a dotted number reads as 0. Returns <0, 0 or >0.
int CompareVersions(std::string_view a, std::string_view b);
inline bool IsNewerVersion(std::string_view offered) { return CompareVersions(offered, kOwnVersion) > 0; }

// Whole days since 30 December 1899, the day number the settings store.
std::int64_t DayNumber(std::chrono::year_month_day date);
std::int64_t LocalDayNumber(std::time_t now);

struct TUpdateCheckRequest {
    bool OptionOn = true;     // "Check for updates"
    bool Force = false;       // "Check for updates now"
    bool ReportAlways = false;
    bool HasEndpoint = false;  // an address the user configured
    std::int64_t LastCheckDay = 0;
    std::int64_t Today = 0;
};

enum class TUpdateCheckStep { Nothing, ReportNoEndpoint, Send };
// Send means: store Today as the last check's day, then send the request.
TUpdateCheckStep NextUpdateCheckStep(const TUpdateCheckRequest& request);

}  // namespace dorvale
