// 10,000 removals in one burst on a 1,001,101-entry result: the files exist on disk under the
// scanned folder (a tmpfs when run as root, else a temporary folder), the table is built in
// memory with the same paths. A thread removes them; the main thread plays the UI thread:
// it delivers the monitor's batches and marks the entries. Prints the longest delivery (the
// longest UI stall), the time from the end of the burst until every entry is marked, and the
// recount. Usage: bench_monitor [inotify|fanotify]
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_tables.h"
#include "folder_mon.h"
#include "platform/names.h"
#include "removal_apply.h"
#include "table_builder.h"

namespace dorvale::bench {
namespace {

using TClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// 100 folders of 10 subfolders of 1,000 files under `root`; the files of dir "a"'s ten
// subfolders also exist on disk.
void BuildTable(test::TTableBuilder& t, const std::string& root) {
    for (int a = 0; a < 100; ++a) {
        TMFT_RECORD* top = t.Folder(t.Root(), Name("dir", a));
        for (int b = 0; b < 10; ++b) {
            TMFT_RECORD* sub = t.Folder(top, Name("sub", b));
            const std::string folder = root + "/" + Utf16ToBytes(Name("dir", a)) + "/" + Utf16ToBytes(Name("sub", b));
            if (a == 0) fs::create_directories(folder);
            for (int c = 0; c < 1000; ++c) {
                t.File(sub, Name("file", c, ".dat"), 1000 + c);
                if (a == 0) {
                    const std::string path = folder + "/" + Utf16ToBytes(Name("file", c, ".dat"));
                    std::fclose(std::fopen(path.c_str(), "w"));
                }
            }
        }
    }
    t.Finish();
}

int Run(TWatchBackend backend) {
    char pattern[] = "/tmp/dorvale-bench-monitor-XXXXXX";
    const std::string root = ::mkdtemp(pattern);
    const bool mounted = ::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=256m") == 0;
    test::TTableBuilder table(BytesToUtf16(root));
    BuildTable(table, root);
    TNTFS_FILES& scan = table.Scan();
    std::printf("table: %zu entries, folder %s (%s)\n", scan.FileList().size(), root.c_str(),
                mounted ? "tmpfs" : "not a tmpfs");

    TRemovalApplier applier;
    const auto attachStart = TClock::now();
    applier.Attach(&scan, root);
    const double attachMs = Ms(TClock::now() - attachStart);
    TFolderMon mon;
    TWatchOptions options;
    options.Backend = backend;
    mon.SetWatchOptions(options);
    mon.SetFolder(root);
    mon.SetMonitorSubFolders(true);
    mon.SetMonitoredChanges({TChangeType::ctFileName, TChangeType::ctDirName, TChangeType::ctSize});
    size_t marked = 0;
    mon.OnFolderChange = [&](TFolderMon& sender, const TFolderItemInfo& item) {
        if (item.Action == TFolderAction::faRemoved && applier.ApplyRemoval(sender.Folder(), item.Name) >= 0) ++marked;
    };
    mon.OnNote = [](TFolderMon&, TMonitorNote note) { std::printf("note %d\n", static_cast<int>(note)); };
    mon.Activate();
    while (!mon.Watching()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Attach builds the name index on a helper thread; here it is waited for.
    const auto indexStart = TClock::now();
    applier.FindByPath(root + "/none");
    const double indexMs = Ms(TClock::now() - indexStart);

    std::atomic<bool> burstDone{false};
    TClock::time_point burstEnd;
    const auto burstStart = TClock::now();
    std::thread remover([&] {
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 1000; ++c)
                fs::remove(root + "/" + Utf16ToBytes(Name("dir", 0)) + "/" + Utf16ToBytes(Name("sub", b)) + "/" +
                           Utf16ToBytes(Name("file", c, ".dat")));
        burstEnd = TClock::now();
        burstDone = true;
    });
    double longest = 0;
    TClock::time_point allMarked;
    while (marked < 10000) {
        const auto t0 = TClock::now();
        mon.DeliverPending();
        longest = std::max(longest, Ms(TClock::now() - t0));
        allMarked = TClock::now();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    remover.join();
    const auto recountStart = TClock::now();
    applier.Recount();
    const auto recountEnd = TClock::now();
    std::printf("backend %s, %u cores\n", backend == TWatchBackend::Fanotify ? "fanotify" : "inotify",
                std::thread::hardware_concurrency());
    std::printf("attach (UI thread): %.2f ms; name index ready after the watch opened: %.1f ms more\n", attachMs, indexMs);
    std::printf("burst (10,000 unlinks): %.1f ms\n", Ms(burstEnd - burstStart));
    std::printf("all marked after the burst ended: %.1f ms\n", std::max(0.0, Ms(allMarked - burstEnd)));
    std::printf("recount: %.1f ms\n", Ms(recountEnd - recountStart));
    std::printf("marked and recounted after the burst: %.1f ms\n", std::max(0.0, Ms(allMarked - burstEnd)) + Ms(recountEnd - recountStart));
    std::printf("longest UI stall (one delivery): %.2f ms\n", longest);
    mon.Deactivate();
    if (mounted) ::umount2(root.c_str(), MNT_DETACH);
    fs::remove_all(root);
    return 0;
}

}  // namespace
}  // namespace dorvale::bench

int main(int argc, char** argv) {
    const bool fanotify = argc > 1 && std::string(argv[1]) == "fanotify";
    return dorvale::bench::Run(fanotify ? dorvale::TWatchBackend::Fanotify : dorvale::TWatchBackend::Inotify);
}
