/*
 * Puts typed access on top of a TIniFile that the caller owns and must keep alive. Reads go
 * through Text, then a parser, and a parse failure notes the key. Writes reach only the lines in
 * memory until the caller runs UpdateFile.
 */
#include "settings_io.h"

#include "setting_values.h"

namespace dorvale {

std::optional<std::string> TSettingsReader::Text(const std::string& key) const {
    // A value never holds a line break, so this one tells a missing key from an empty value.
    static const std::string kAbsent = "\n";
    std::string value = FIni.ReadString(kSettingsSection, key, kAbsent);
    if (value == kAbsent) return std::nullopt;
    return value;
}

std::optional<bool> TSettingsReader::Bool(const std::string& key) {
    const auto text = Text(key);
    // A missing key is normal and is not noted as malformed.
    if (!text) return std::nullopt;
    const auto value = ParseSettingBool(*text);
    if (!value) NoteMalformed(key);
    return value;
}

std::optional<int64_t> TSettingsReader::Int(const std::string& key) {
    const auto text = Text(key);
    if (!text) return std::nullopt;
    const auto value = ParseSettingInt(*text);
    if (!value) NoteMalformed(key);
    return value;
}

std::optional<int64_t> TSettingsReader::IntIn(const std::string& key, int64_t low, int64_t high) {
    const auto value = Int(key);
    // Int has already noted unparsable text, so an empty value returns here and the key is not
    // noted twice. Both bounds are allowed: with 0 to 100, "100" is returned and "101" is noted
    // below.
    if (!value || (*value >= low && *value <= high)) return value;
    NoteMalformed(key);
    return std::nullopt;
}

void TSettingsWriter::Bool(const std::string& key, bool value) {
    FIni.WriteString(kSettingsSection, key, SettingBoolText(value));
}

void TSettingsWriter::Int(const std::string& key, int64_t value) {
    FIni.WriteString(kSettingsSection, key, std::to_string(value));
}

void TSettingsWriter::Text(const std::string& key, const std::string& value) {
    FIni.WriteString(kSettingsSection, key, value);
}

}  // namespace dorvale
