// A folder monitor watching a real folder for a test, with the changes it delivered. The
// test's thread is the monitor's UI thread: it pumps DeliverPending while it waits.
#pragma once
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "folder_mon.h"
#include "temp_dir.h"
#include "tmpfs_mount.h"

namespace dorvale::test {

struct TSeen {
    TFolderAction Action;
    std::string Name;
    bool operator==(const TSeen&) const = default;
};

inline const char* ActionName(TFolderAction a) {
    switch (a) {
        case TFolderAction::faNew: return "new";
        case TFolderAction::faRemoved: return "removed";
        case TFolderAction::faModified: return "modified";
        case TFolderAction::faRenamedOld: return "renamed-old";
        case TFolderAction::faRenamedNew: return "renamed-new";
    }
    return "?";
}

inline std::string Describe(const std::vector<TSeen>& seen) {
    std::string s;
    for (const TSeen& e : seen) s += std::string(ActionName(e.Action)) + " " + e.Name + "; ";
    return s;
}

class TWatchedRun {
public:
    explicit TWatchedRun(const std::string& folder, TWatchBackend backend = TWatchBackend::Inotify,
                         size_t maxWatches = 0) {
        Mon.SetFolder(folder);
        Mon.SetMonitorSubFolders(true);
        Mon.SetMonitoredChanges({TChangeType::ctFileName, TChangeType::ctDirName, TChangeType::ctSize});
        TWatchOptions options;
        options.Backend = backend;
        options.MaxWatches = maxWatches;
        Mon.SetWatchOptions(options);
        Mon.OnFolderChange = [this](TFolderMon&, const TFolderItemInfo& item) {
            Seen.push_back({item.Action, item.Name});
        };
        Mon.OnNote = [this](TFolderMon&, TMonitorNote note) { Notes.push_back(note); };
    }

    // Activates and waits until the tree's watches are in place.
    bool Start() {
        Mon.Activate();
        return WaitFor([this] { return Mon.Watching() || !Notes.empty(); }) && Mon.Watching();
    }

    // Pumps deliveries until `done` holds; false after a generous minute.
    bool WaitFor(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp) {
            Mon.DeliverPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // `expected` occurs in the delivered changes in this order (others may come between).
    bool SawInOrder(const std::vector<TSeen>& expected) const {
        size_t k = 0;
        for (const TSeen& e : Seen)
            if (k < expected.size() && e == expected[k]) ++k;
        return k == expected.size();
    }

    bool WaitToSee(const std::vector<TSeen>& expected) {
        return WaitFor([&] { return SawInOrder(expected); });
    }

    TFolderMon Mon;
    std::vector<TSeen> Seen;
    std::vector<TMonitorNote> Notes;
};

inline void MakeTree(const std::string& root, const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        const std::string full = root + "/" + p;
        if (p.back() == '/') {
            std::filesystem::create_directories(full);
        } else {
            std::filesystem::create_directories(std::filesystem::path(full).parent_path());
            WriteText(full, "data " + p);
        }
    }
}

}  // namespace dorvale::test
