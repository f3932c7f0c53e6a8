// How the settings file spells its values: decimal integers, Booleans written "TRUE"/"FALSE"
// and read case-insensitively as TRUE/YES/Y or FALSE/NO/N, rectangles as "%d,%d,%d,%d", and
// the window-placement keys that carry the desktop size. Pure functions, any thread.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvale {

// Nothing when the text is none of the six words.
std::optional<bool> ParseSettingBool(const std::string& text);
const char* SettingBoolText(bool value);

// Nothing for anything but an optional '-' and decimal digits within 64 bits.
std::optional<int64_t> ParseSettingInt(const std::string& text);

// Four integers separated by commas; nothing otherwise.
std::optional<std::array<int, 4>> ParseSettingRect(const std::string& text);
std::string SettingRectText(const std::array<int, 4>& values);

// "NormPos" and 1920x1080 give "NormPos(1920x1080)".
std::string DesktopSizedKey(const std::string& name, int width, int height);

// Whether the values are 0 … n-1, each once.
bool IsPermutation(const std::vector<int64_t>& values);

}  // namespace dorvale
