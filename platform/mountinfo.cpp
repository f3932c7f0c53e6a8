/*
 * Turns the kernel's mount list into entries and picks the one at a folder that may hold an NTFS
 * volume. Parsing goes line by line, so a bad line costs only itself, and the entries keep the
 * order of the text. FindNtfsMount on a folder alone reads a fresh list on each call; the other
 * overload searches a list the caller already holds.
 */
#include "mountinfo.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace dorvale {

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string DecodeOctalEscapes(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash needs three octal digits after it: "\040" becomes a space (octal 40 is 32),
        // while a shorter tail is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool ParseLine(const std::string& line, TMountEntry& e) {
    std::istringstream in(line);
    std::string devices, field;
    if (!(in >> e.MountId >> e.ParentId >> devices >> e.Root >> e.MountPoint)) return false;
    const auto colon = devices.find(':');
    if (colon == std::string::npos) return false;
    // "8:1" gives 8 and 1; stoul throws where no number starts, and ParseMountInfo then drops the
    // line.
    e.Major = static_cast<unsigned>(std::stoul(devices.substr(0, colon)));
    e.Minor = static_cast<unsigned>(std::stoul(devices.substr(colon + 1)));
    // The number of optional fields before the lone "-" varies, so the dash is searched for, not
    // counted to.
    while (in >> field && field != "-") {
    }
    if (field != "-") return false;
    if (!(in >> e.FsType >> e.Source)) return false;
    in >> e.SuperOptions;
    // Decoding must follow the split: a space decoded earlier would break one field into two.
    e.Root = DecodeOctalEscapes(e.Root);
    e.MountPoint = DecodeOctalEscapes(e.MountPoint);
    e.Source = DecodeOctalEscapes(e.Source);
    return true;
}

}  // namespace

std::vector<TMountEntry> ParseMountInfo(const std::string& text) {
    std::vector<TMountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        TMountEntry e;
        try {
            if (ParseLine(line, e)) mounts.push_back(std::move(e));
        } catch (const std::exception&) {
            // A malformed line is skipped; the rest still describe real mounts.
        }
    }
    return mounts;
}

std::vector<TMountEntry> ReadMountInfo() {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

const TMountEntry* FindMountAt(const std::vector<TMountEntry>& mounts, const std::string& path) {
    // Points into `mounts`, so it holds only while that vector lives unchanged.
    const TMountEntry* found = nullptr;
    for (const auto& m : mounts)
        if (m.MountPoint == path) found = &m;
    return found;
}

bool MayBeNtfsMount(const TMountEntry& entry) {
    return entry.FsType == "ntfs" || entry.FsType == "ntfs3" || entry.FsType == "fuseblk" ||
           entry.FsType == "fuse" || entry.FsType == "fuse.ntfs-3g";
}

std::optional<TMountEntry> FindNtfsMount(const std::vector<TMountEntry>& mounts, const std::string& folder) {
    // realpath allocates with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    const TMountEntry* m = FindMountAt(mounts, real.get());
    if (!m || !MayBeNtfsMount(*m) || m->Root != "/") return std::nullopt;
    // Returned as a copy, because the list may be a temporary, as in the overload below.
    return *m;
}

std::optional<TMountEntry> FindNtfsMount(const std::string& folder) {
    return FindNtfsMount(ReadMountInfo(), folder);
}

}  // namespace dorvale
