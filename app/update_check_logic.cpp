/*
 * Decides whether an update check is due, reads the "name=value" lines of an answer and ranks
 * version texts. Malformed input is not reported: a line without "=" is skipped, and a bad version
 * counts as 0. Version parts stay digit strings and are not converted to integers, so a long part
 * cannot overflow. They are views into the caller's text, which must outlive the comparison.
 */
#include "update_check_logic.h"

#include <algorithm>
#include <vector>

namespace dorvale {

namespace {

// Lines end at CR, LF or CR LF.
template <class F>
void ForEachLine(std::string_view text, F&& visit) {
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        visit(text.substr(0, end));
        if (end == std::string_view::npos) return;
        // compare stops at the end of the text, so a lone CR there counts as one character. "a",
        // CR LF, CR LF, "b" gives "a", an empty line and "b"; a final line break adds no empty
        // line.
        const size_t skip = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        text.remove_prefix(end + skip);
    }
}

std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The parts as digit strings without leading zeros, trailing zero parts dropped, so that
// "3.10.0" equals "3.10"; empty for text that is not a dotted number (reads as 0). A leading
// "+" and a final "." are allowed, as numbers such as "+4" and "4." always were.
std::vector<std::string_view> VersionParts(std::string_view text) {
    std::vector<std::string_view> parts;
    text = TrimBlanks(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.size() > 1 && text.ends_with('.')) text.remove_suffix(1);
    for (;;) {
        const size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        // One bad part voids the whole text: "3.x" and "3..1" both give no parts.
        if (!AllDigits(part)) return {};
        // A part made only of zeros finds no other digit, and min cuts the npos to its length,
        // leaving it empty. "03.10.0" becomes "3", "10" and an empty part, which is dropped below.
        part.remove_prefix(std::min(part.find_first_not_of('0'), part.size()));
        parts.push_back(part);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

// Digit strings without leading zeros: the longer is larger, else the first that differs.
int CompareDigits(std::string_view a, std::string_view b) {
    // Length decides first, so "10" beats "9", which plain text order would reverse.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

}  // namespace

TUpdateDocument ParseUpdateDocument(std::string_view body) {
    TUpdateDocument document;
    ForEachLine(body, [&document](std::string_view line) {
        // Split at the first "=", so a value may hold more of them, as an address with a query
        // does. Names must match exactly, in case and without blanks around them.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (name == "VERSION") document.Version = value;
        else if (name == "INFOURL") document.InfoUrl = value;
    });
    return document;
}

int CompareVersions(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> left = VersionParts(a);
    const std::vector<std::string_view> right = VersionParts(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A missing part is empty, the same form VersionParts gives a zero. "3.10" against "3.9.1"
        // ends at the second part with 1, and the third is not looked at.
        const std::string_view l = i < left.size() ? left[i] : std::string_view();
        const std::string_view r = i < right.size() ? right[i] : std::string_view();
        if (const int order = CompareDigits(l, r); order != 0) return order < 0 ? -1 : 1;
    }
    return 0;
}

std::int64_t DayNumber(std::chrono::year_month_day date) {
    using namespace std::chrono;
    // 1 January 1900 gives 2, and dates before day zero give negative numbers.
    constexpr sys_days kDayZero = year(1899) / December / 30;
    return (sys_days(date) - kDayZero).count();
}

std::int64_t LocalDayNumber(std::time_t now) {
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    using namespace std::chrono;
    // std::tm counts years from 1900 and months from 0, so 100 and 0 mean January 2000. The day
    // changes at local midnight.
    return DayNumber(year(local.tm_year + 1900) / month(static_cast<unsigned>(local.tm_mon + 1)) /
                     day(static_cast<unsigned>(local.tm_mday)));
}

TUpdateCheckStep NextUpdateCheckStep(const TUpdateCheckRequest& request) {
    if (!request.OptionOn && !request.Force) return TUpdateCheckStep::Nothing;
    // Only an equal day blocks a check: a stored day later than today, as after the clock was set
    // back, does not. Force passes this test and the one above, but not the one for an endpoint.
    if (request.LastCheckDay == request.Today && !request.Force) return TUpdateCheckStep::Nothing;
    // Nothing goes anywhere the user did not configure.
    if (!request.HasEndpoint)
        return request.ReportAlways ? TUpdateCheckStep::ReportNoEndpoint : TUpdateCheckStep::Nothing;
    return TUpdateCheckStep::Send;
}

}  // namespace dorvale
