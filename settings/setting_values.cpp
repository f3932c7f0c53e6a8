/*
 * Converts setting values between text and their types, strictly: a parser returns nothing rather
 * than a partial or guessed value. The rectangle parser builds on ParseSettingInt, so its numbers
 * follow the same rules.
 */
#include "setting_values.h"

#include <strings.h>

#include <charconv>

namespace dorvale {

std::optional<bool> ParseSettingBool(const std::string& text) {
    for (const char* yes : {"TRUE", "YES", "Y"})
        if (::strcasecmp(text.c_str(), yes) == 0) return true;
    for (const char* no : {"FALSE", "NO", "N"})
        if (::strcasecmp(text.c_str(), no) == 0) return false;
    return std::nullopt;
}

const char* SettingBoolText(bool value) { return value ? "TRUE" : "FALSE"; }

std::optional<int64_t> ParseSettingInt(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The stop position must be the end of the text, so "12x" and "12 " are refused, as is a
    // number too large for 64 bits.
    if (error != std::errc() || stop != end || text.empty() || text[0] == '+') return std::nullopt;
    return value;
}

std::optional<std::array<int, 4>> ParseSettingRect(const std::string& text) {
    std::array<int, 4> values{};
    size_t from = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // The last field runs to the end of the text, so in "1,2,3,4,5" it is "4,5" and fails as a
        // number. Too few commas end at the next check.
        const size_t comma = i + 1 < values.size() ? text.find(',', from) : text.size();
        if (comma == std::string::npos) return std::nullopt;
        const auto value = ParseSettingInt(text.substr(from, comma - from));
        // Checked on the 64-bit value, before the cast to int could change it.
        if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
        values[i] = static_cast<int>(*value);
        from = comma + 1;
    }
    return values;
}

std::string SettingRectText(const std::array<int, 4>& values) {
    return std::to_string(values[0]) + "," + std::to_string(values[1]) + "," + std::to_string(values[2]) + "," +
           std::to_string(values[3]);
}

std::string DesktopSizedKey(const std::string& name, int width, int height) {
    return name + "(" + std::to_string(width) + "x" + std::to_string(height) + ")";
}

bool IsPermutation(const std::vector<int64_t>& values) {
    std::vector<bool> seen(values.size(), false);
    for (const int64_t v : values) {
        // The range test comes first because v then indexes seen. With n values, all in range and
        // none repeated, each of 0 to n-1 must occur: {1,0,2} passes, {0,0,2} fails at the second
        // 0. An empty list passes.
        if (v < 0 || static_cast<uint64_t>(v) >= values.size() || seen[static_cast<size_t>(v)]) return false;
        seen[static_cast<size_t>(v)] = true;
    }
    return true;
}

}  // namespace dorvale
