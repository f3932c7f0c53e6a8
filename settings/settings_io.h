// Typed reading and writing of the window's keys in section "frmDorvaleMain" of a TIniFile.
// A key that is missing reads as nothing; one whose text is not of its type also reads as
// nothing and is noted in Malformed, so the caller falls back to its default and can say so.
// One thread at a time.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ini_file.h"

namespace dorvale {

inline constexpr const char* kSettingsSection = "frmDorvaleMain";

class TSettingsReader {
public:
    explicit TSettingsReader(const TIniFile& ini) : FIni(ini) {}
    std::optional<bool> Bool(const std::string& key);
    std::optional<int64_t> Int(const std::string& key);
    // Nothing also when the value lies outside [low, high].
    std::optional<int64_t> IntIn(const std::string& key, int64_t low, int64_t high);
    std::optional<std::string> Text(const std::string& key) const;
    // Lets a caller that checks more than the type note a key.
    void NoteMalformed(const std::string& key) { FMalformed.push_back(key); }
    const std::vector<std::string>& Malformed() const { return FMalformed; }

private:
    const TIniFile& FIni;
    std::vector<std::string> FMalformed;
};

class TSettingsWriter {
public:
    explicit TSettingsWriter(TIniFile& ini) : FIni(ini) {}
    void Bool(const std::string& key, bool value);
    void Int(const std::string& key, int64_t value);
    void Text(const std::string& key, const std::string& value);

private:
    TIniFile& FIni;
};

}  // namespace dorvale
