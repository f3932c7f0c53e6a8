// A plain INI file: sections, key=value lines, other lines kept as they are.
// Call order: construct (reads the file if it exists; see LoadError) -> Read/Write -> UpdateFile.
// Section and key names compare without regard to ASCII case. One thread at a time.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/pkexec_user.h"

namespace dorvale {

class TIniFile {
public:
    // A link at the file's place is not followed: it reads as a file that cannot be used.
    // `owner`: an elevated copy keeping the file of that user reads it only when it is theirs,
    // writes it only into a folder of theirs, and gives the new file to them.
    explicit TIniFile(std::string path, std::optional<TFileOwner> owner = std::nullopt);

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Writes the file through a temporary file beside it, flushed to the disk before it
    // replaces the old one, so a failure at any point leaves the old file whole. False with
    // `error` on failure.
    bool UpdateFile(std::string& error) const;

    const std::string& Path() const { return FPath; }
    // Empty when the file was read or does not exist; else why it could not be used (the
    // contents are then empty).
    const std::string& LoadError() const { return FLoadError; }

private:
    // Index of the section's header line, or -1.
    int FindSection(const std::string& section) const;
    // Index of the key's line inside the section starting after `header`, or -1.
    int FindKey(int header, const std::string& key) const;
    int SectionEnd(int header) const;

    void Load();

    std::string FPath;
    std::vector<std::string> FLines;
    std::string FLoadError;
    std::optional<TFileOwner> FOwner;
};

}  // namespace dorvale
