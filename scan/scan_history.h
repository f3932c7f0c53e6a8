// The window's history of scans: a snapshot (snapshot.h) of every result, kept below the state
// home in "dorvale/history" per target, the last few per target and a byte budget in all,
// oldest dropped first. Keep encodes on the calling thread (the table is read there, before
// anything may change it) and writes and prunes on a thread of its own, one snapshot at a
// time; the destructor waits for it. With an owner (root acting for the pkexec user) the files
// are written only into folders of theirs and given to them. No Qt.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_table.h"
#include "folder_files.h"
#include "pkexec_user.h"
#include "snapshot.h"

namespace dorvale {

struct THistoryLimits {
    int ScansPerTarget = 10;
    uint64_t TotalBytes = uint64_t{1} << 30;
};

struct TKeptScan {
    std::string Name;  // in the history folder
    int64_t ScanTimeMs = 0;
};

constexpr const char* kHistoryFolder = "dorvale/history";

// $XDG_STATE_HOME when absolute, else $HOME/.local/state; empty when neither says.
std::string UserStateHome();

// The name of a scan of `target` made at `scanTimeMs` (milliseconds since 1970): a hash of the
// target, then the time, so names sort by target and then by age.
std::string KeptScanName(const std::string& target, int64_t scanTimeMs);
// The kept scans of `target` among `files`, newest first.
std::vector<TKeptScan> KeptScansOf(const std::vector<TFolderFile>& files, const std::string& target);
// What to remove so that each target keeps its newest `limits.ScansPerTarget` and all together
// fit `limits.TotalBytes`, oldest first; `newest`, the scan just kept, is never removed.
std::vector<std::string> ScansToDrop(const std::vector<TFolderFile>& files, const THistoryLimits& limits,
                                     const std::string& newest);

class TScanHistory {
public:
    TScanHistory(std::string stateHome, std::optional<TFileOwner> owner) : FStateHome(std::move(stateHome)), FOwner(owner) {}
    ~TScanHistory() { Wait(); }
    TScanHistory(const TScanHistory&) = delete;
    TScanHistory& operator=(const TScanHistory&) = delete;

    void SetLimits(const THistoryLimits& limits) { FLimits = limits; }
    // False with `error` when the result cannot be encoded; writing failures come with Wait.
    bool Keep(const TFileTable& table, const TSnapshotInfo& info, std::string& error);
    // Waits for the snapshot being written; why it failed, empty when it was kept.
    std::string Wait();
    // The kept scans of `target`, newest first, and the folder they are in.
    std::vector<TKeptScan> ScansOf(const std::string& target, std::string& folder) const;

private:
    std::string Write(const std::string& name, const std::string& bytes, const THistoryLimits& limits) const;

    std::string FStateHome;
    std::optional<TFileOwner> FOwner;
    THistoryLimits FLimits;
    std::thread FWriter;
    std::string FWriteError;
};

}  // namespace dorvale
