/*
 * Keeps snapshots as files whose names alone carry a hash of the target and the scan time, so
 * listing and pruning open no snapshot. Keep encodes the table and starts a writer thread, which
 * stores the file, lists the folder and removes what ScansToDrop picks. The thread leaves its
 * error in FWriteError, which is read only after the join and so needs no lock.
 */
#include "scan_history.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

namespace dorvale {

namespace {

constexpr size_t kKeyDigits = 16;
constexpr size_t kTimeDigits = 13;
constexpr const char* kSuffix = ".dvsnap";

std::string TargetKey(const std::string& target) {
    uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (unsigned char c : target) h = (h ^ c) * 1099511628211ULL;
    static const char kHex[] = "0123456789abcdef";
    std::string key(kKeyDigits, '0');
    // Filled from the right: i = 0 puts the lowest four bits in the last place, i = 15 the highest
    // in the first. Leading zeros stay, so the key has 16 characters for any hash.
    for (size_t i = 0; i < kKeyDigits; ++i) key[kKeyDigits - 1 - i] = kHex[(h >> (4 * i)) & 0xF];
    return key;
}

struct TParsedName {
    std::string Key;
    int64_t Time = 0;
};

// "<key>-<time>.dvsnap", or nothing: other files in the folder are not the history's.
std::optional<TParsedName> ParseName(const std::string& name) {
    const std::string suffix = kSuffix;
    // The exact length, 16 + 1 + 13 + 7 = 37, is tested first; the indexing and the suffix
    // comparison after it rely on that.
    if (name.size() != kKeyDigits + 1 + kTimeDigits + suffix.size() || name[kKeyDigits] != '-' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    TParsedName parsed{name.substr(0, kKeyDigits), 0};
    if (!std::all_of(parsed.Key.begin(), parsed.Key.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    for (size_t i = kKeyDigits + 1; i < kKeyDigits + 1 + kTimeDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        // Thirteen digits stay far below the int64_t limit, so this cannot overflow;
        // "0000000001500" gives 1500.
        parsed.Time = parsed.Time * 10 + (name[i] - '0');
    }
    return parsed;
}

}  // namespace

std::string UserStateHome() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state";
    return {};
}

std::string KeptScanName(const std::string& target, int64_t scanTimeMs) {
    // The clamp keeps the time to 13 digits; a longer one would wrap the unsigned padding length
    // below. 1500 is padded to "0000000001500", and a negative time becomes 0.
    std::string time = std::to_string(std::clamp<int64_t>(scanTimeMs, 0, 9'999'999'999'999));
    return TargetKey(target) + "-" + std::string(kTimeDigits - time.size(), '0') + time + kSuffix;
}

std::vector<TKeptScan> KeptScansOf(const std::vector<TFolderFile>& files, const std::string& target) {
    const std::string key = TargetKey(target);
    std::vector<TKeptScan> scans;
    for (const TFolderFile& f : files)
        if (const auto parsed = ParseName(f.Name); parsed && parsed->Key == key) scans.push_back({f.Name, parsed->Time});
    std::sort(scans.begin(), scans.end(), [](const TKeptScan& a, const TKeptScan& b) { return a.ScanTimeMs > b.ScanTimeMs; });
    return scans;
}

std::vector<std::string> ScansToDrop(const std::vector<TFolderFile>& files, const THistoryLimits& limits,
                                     const std::string& newest) {
    struct TScan {
        // Points into `files`, which must stay unchanged during the call; the result holds copies
        // of the names.
        const TFolderFile* File;
        TParsedName Parsed;
    };
    std::vector<TScan> scans;
    for (const TFolderFile& f : files)
        if (const auto parsed = ParseName(f.Name)) scans.push_back({&f, *parsed});
    // Oldest first; a time shared by two targets orders by name, so the choice is the same each time.
    std::sort(scans.begin(), scans.end(), [](const TScan& a, const TScan& b) {
        return a.Parsed.Time != b.Parsed.Time ? a.Parsed.Time < b.Parsed.Time : a.File->Name < b.File->Name;
    });
    std::map<std::string, int> perTarget;
    for (const TScan& s : scans) ++perTarget[s.Parsed.Key];
    uint64_t total = 0;
    for (const TScan& s : scans) total += s.File->Size;
    std::vector<std::string> drop;
    for (const TScan& s : scans) {
        // The newest scan is skipped but still counted in both totals, so older ones make room for
        // it. If it exceeds the budget alone, all the others go.
        if (s.File->Name == newest) continue;
        int& left = perTarget[s.Parsed.Key];
        // With a budget of 100 and sizes 60, 50 and 40 from oldest to newest, the total of 150
        // drops the first scan, and the remaining 90 fits. Both counts go down with each drop, so
        // a scan removed for the budget also counts towards its target's limit.
        if (left > limits.ScansPerTarget || total > limits.TotalBytes) {
            drop.push_back(s.File->Name);
            --left;
            total -= s.File->Size;
        }
    }
    return drop;
}

bool TScanHistory::Keep(const TFileTable& table, const TSnapshotInfo& info, std::string& error) {
    // Assigning to a std::thread that is still joinable ends the program, so the previous writer
    // is joined first.
    Wait();
    std::string bytes;
    if (!EncodeSnapshot(table, info, bytes, error)) return false;
    // The thread owns its name, bytes and limits, so a later SetLimits does not reach a write in
    // progress.
    FWriter = std::thread([this, name = KeptScanName(info.Target, info.ScanTimeMs), bytes = std::move(bytes),
                           limits = FLimits] { FWriteError = Write(name, bytes, limits); });
    return true;
}

std::string TScanHistory::Wait() {
    if (FWriter.joinable()) FWriter.join();
    // Taking the error out empties it, so a second Wait does not report it again.
    return std::exchange(FWriteError, {});
}

std::string TScanHistory::Write(const std::string& name, const std::string& bytes, const THistoryLimits& limits) const {
    std::string error;
    const TFolderFd folder = OpenUserFolder(FStateHome, kHistoryFolder, true, FOwner, error);
    if (!folder) return "Cannot keep the scan in the history: " + error;
    // Stored before anything is pruned, so a failed write costs no older scan.
    if (!ReplaceUserFile(folder, name, bytes, 0600, FOwner, error)) return "Cannot keep the scan in the history: " + error;
    std::vector<TFolderFile> files;
    if (!ListRegularFiles(folder, files, error)) return "Cannot list the history: " + error;
    for (const std::string& old : ScansToDrop(files, limits, name))
        if (!RemoveFileAt(folder, old, error)) return "Cannot drop an old scan from the history: " + error;
    return {};
}

std::vector<TKeptScan> TScanHistory::ScansOf(const std::string& target, std::string& folderPath) const {
    folderPath = FStateHome + "/" + kHistoryFolder;
    std::string error;
    // Looking does not create the folder; a missing or unreadable one gives an empty list, with
    // `folderPath` already set.
    const TFolderFd folder = OpenUserFolder(FStateHome, kHistoryFolder, false, FOwner, error);
    std::vector<TFolderFile> files;
    if (!folder || !ListRegularFiles(folder, files, error)) return {};
    return KeptScansOf(files, target);
}

}  // namespace dorvale
