// TRemovalApplier: a removal the folder monitor reported, applied to the scan shown. The path
// is found in the table through each entry's parent and exact name (child_name_index.h), so
// it reaches records that have no tree row yet; the entry and its subtree are marked at once
// and the totals follow on Recount.
//
// Call order: Attach (the result and its CurrentDrive) -> ApplyRemoval ... -> Recount ->
// Detach before the result is freed. UI thread only; never while a scan fills the table.
// Attach lists the scan's folders and builds the name index on a helper thread, which reads
// only the names, parents and the list the finished scan left; the first lookup (and Detach)
// waits for it.
#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "child_name_index.h"
#include "ntfs_files.h"

namespace dorvale {

class TRemovalApplier {
public:
    using TFolderList = std::shared_ptr<const std::vector<std::string>>;
    TRemovalApplier() = default;
    ~TRemovalApplier() { Detach(); }
    TRemovalApplier(const TRemovalApplier&) = delete;
    TRemovalApplier& operator=(const TRemovalApplier&) = delete;

    // `currentDrive` empty (a dump) means nothing is ever applied.
    void Attach(TNTFS_FILES* scan, const std::string& currentDrive);
    void Detach();
    bool Attached() const { return FScan != nullptr; }

    // The watched `folder` reported `name` (relative, "/"-joined) removed. The position of the
    // entry newly marked, so that a refresh is due, or -1.
    int64_t ApplyRemoval(const std::string& folder, const std::string& name);
    // The position of the entry for an absolute path, or -1 (outside the scan, or unknown).
    int64_t FindByPath(const std::string& path);
    // The marks since the last recount reach the totals.
    void Recount();
    // The attached scan's folders below its root (scan_folders.h), for the change watch's
    // thread: it waits for the helper, never for the UI thread. Null without a scan.
    std::function<TFolderList()> KnownFolders() const;

private:
    int64_t RootPosition() const;
    void WaitForIndex();

    TNTFS_FILES* FScan = nullptr;
    std::string FCurrentDrive;
    TChildNameIndex FIndex;
    std::future<void> FIndexBuilt;
    std::shared_future<TFolderList> FFolders;
};

}  // namespace dorvale
