#include "ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <fstream>

#include "byte_source.h"

namespace dorvale {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsHeader(const std::string& line) {
    const std::string t = Trim(line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

std::string HeaderName(const std::string& line) {
    const std::string t = Trim(line);
    return Trim(t.substr(1, t.size() - 2));
}

bool SplitKey(const std::string& line, std::string& key, std::string& value) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty() && key[0] != ';' && key[0] != '#';
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TIniFile::TIniFile(std::string path) : FPath(std::move(path)) {
    std::ifstream in(FPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        FLines.push_back(line);
    }
}

int TIniFile::FindSection(const std::string& section) const {
    for (size_t i = 0; i < FLines.size(); ++i)
        if (IsHeader(FLines[i]) && SameName(HeaderName(FLines[i]), section)) return static_cast<int>(i);
    return -1;
}

int TIniFile::SectionEnd(int header) const {
    size_t i = static_cast<size_t>(header) + 1;
    while (i < FLines.size() && !IsHeader(FLines[i])) ++i;
    return static_cast<int>(i);
}

int TIniFile::FindKey(int header, const std::string& key) const {
    const int end = SectionEnd(header);
    std::string k, v;
    for (int i = header + 1; i < end; ++i)
        if (SplitKey(FLines[static_cast<size_t>(i)], k, v) && SameName(k, key)) return i;
    return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    const int header = FindSection(section);
    if (header < 0) return fallback;
    const int at = FindKey(header, key);
    if (at < 0) return fallback;
    std::string k, v;
    SplitKey(FLines[static_cast<size_t>(at)], k, v);
    return v;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    const std::string line = key + "=" + value;
    int header = FindSection(section);
    if (header < 0) {
        FLines.push_back("[" + section + "]");
        FLines.push_back(line);
        return;
    }
    const int at = FindKey(header, key);
    if (at >= 0) {
        FLines[static_cast<size_t>(at)] = line;
        return;
    }
    int end = SectionEnd(header);
    while (end > header + 1 && Trim(FLines[static_cast<size_t>(end - 1)]).empty()) --end;
    FLines.insert(FLines.begin() + end, line);
}

bool TIniFile::UpdateFile(std::string& error) const {
    std::string text;
    for (const auto& line : FLines) text += line + "\n";
    const std::string temp = FPath + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = SystemMessage(errno);
        return false;
    }
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const int writeErr = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), FPath.c_str()) != 0) {
        error = SystemMessage(written ? errno : writeErr);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace dorvale
