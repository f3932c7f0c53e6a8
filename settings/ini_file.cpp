#include "ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>

#include "byte_source.h"
#include "fd_output.h"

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

// Sets errno like the calls around it, so one failure code serves them all.
bool WriteAll(int fd, const std::string& text) {
    errno = WriteFully(fd, text.data(), text.size());
    return errno == 0;
}

// The whole file, or false with errno set; a missing file reads as empty.
bool ReadAll(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    char buffer[16384];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    const int readErr = errno;
    ::close(fd);
    errno = readErr;
    return n == 0;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The old file's permissions carry over to the new one.
mode_t ModeFor(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
}

// The rename itself reaches the disk only with its folder.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

TIniFile::TIniFile(std::string path) : FPath(std::move(path)) { Load(); }

void TIniFile::Load() {
    std::string text;
    if (!ReadAll(FPath, text)) {
        FLoadError = SystemMessage(errno);
        return;
    }
    if (text.find('\0') != std::string::npos) {
        FLoadError = "not a text file";
        return;
    }
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        FLines.push_back(std::move(line));
        from = end + 1;
    }
}

void TIniFile::SetOwner(uid_t uid, gid_t gid) {
    FOwned = true;
    FOwnerUid = uid;
    FOwnerGid = gid;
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
    // A name of its own, so two copies saving at once never write into one temporary file.
    std::string temp = FPath + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = SystemMessage(errno);
        return false;
    }
    bool written = ::fchmod(fd, ModeFor(FPath)) == 0 && (!FOwned || ::fchown(fd, FOwnerUid, FOwnerGid) == 0) &&
                   WriteAll(fd, text) && ::fsync(fd) == 0;
    int failure = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && ::rename(temp.c_str(), FPath.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        error = SystemMessage(failure);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(FolderOf(FPath));
    return true;
}

}  // namespace dorvale
