// A plain INI file: sections, key=value lines, other lines kept as they are.
// Call order: construct (reads the file if it exists) -> Read/Write -> UpdateFile.
// Section and key names compare without regard to ASCII case. One thread at a time.
#pragma once
#include <string>
#include <vector>

namespace dorvale {

class TIniFile {
public:
    explicit TIniFile(std::string path);

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Writes the file through a temporary file beside it. False with `error` on failure.
    bool UpdateFile(std::string& error) const;

    const std::string& Path() const { return FPath; }

private:
    // Index of the section's header line, or -1.
    int FindSection(const std::string& section) const;
    // Index of the key's line inside the section starting after `header`, or -1.
    int FindKey(int header, const std::string& key) const;
    int SectionEnd(int header) const;

    std::string FPath;
    std::vector<std::string> FLines;
};

}  // namespace dorvale
