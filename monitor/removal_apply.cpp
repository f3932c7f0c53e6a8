#include "removal_apply.h"

#include <algorithm>
#include <system_error>

#include "platform/change_watch_tree.h"
#include "platform/names.h"
#include "scan_folders.h"

namespace dorvale {

void TRemovalApplier::Attach(TNTFS_FILES* scan, const std::string& currentDrive) {
    Detach();
    FScan = currentDrive.empty() ? nullptr : scan;
    FCurrentDrive = currentDrive;
    if (!FScan) return;
    // A million entries take a tenth of a second: not on the UI thread at the first removal.
    auto folders = std::make_shared<std::promise<TFolderList>>();
    FFolders = folders->get_future().share();
    try {
        FIndexBuilt = std::async(std::launch::async, [this, scan, folders] {
            TFolderList list;
            try {
                list = std::make_shared<const std::vector<std::string>>(FolderPathsBelowRoot(*scan));
            } catch (const std::exception&) {
                // Short of memory: the watch walks the disk instead.
            }
            folders->set_value(std::move(list));
            try {
                FIndex.Build(scan->Table());
            } catch (const std::exception&) {
                FIndex.Clear();  // the first lookup tries again
            }
        });
    } catch (const std::system_error&) {
        // Without a thread the first lookup builds the index and the watch walks the disk.
        folders->set_value(nullptr);
    }
}

std::function<TRemovalApplier::TFolderList()> TRemovalApplier::KnownFolders() const {
    if (!FFolders.valid()) return nullptr;
    return [folders = FFolders] { return folders.get(); };
}

void TRemovalApplier::WaitForIndex() {
    if (FIndexBuilt.valid()) FIndexBuilt.get();
}

void TRemovalApplier::Detach() {
    WaitForIndex();
    FFolders = {};
    FIndex.Clear();
    FScan = nullptr;
    FCurrentDrive.clear();
}

int64_t TRemovalApplier::RootPosition() const {
    const TMFT_RECORD* root = FScan->Root();
    const auto& list = FScan->FileList();
    if (!root) return -1;
    // The sorted table starts with the root, so this finds it at once.
    const auto at = std::find(list.begin(), list.end(), root);
    return at == list.end() ? -1 : at - list.begin();
}

int64_t TRemovalApplier::FindByPath(const std::string& path) {
    if (!FScan || FCurrentDrive.empty()) return -1;
    // The root's own name is the first head, whatever separators it holds ("/", "/data/a").
    if (path.compare(0, FCurrentDrive.size(), FCurrentDrive) != 0) return -1;
    size_t at = FCurrentDrive.size();
    if (FCurrentDrive.back() != '/' && at < path.size() && path[at] != '/') return -1;
    int64_t pos = RootPosition();
    if (pos < 0) return -1;
    WaitForIndex();
    if (!FIndex.Built()) FIndex.Build(FScan->Table());
    const auto& list = FScan->FileList();
    while (at < path.size() && pos >= 0) {
        const size_t slash = path.find('/', at);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at) pos = FIndex.Find(FScan->Table(), list[static_cast<size_t>(pos)], BytesToUtf16(path.substr(at, end - at)));
        at = end + 1;
    }
    return pos;
}

int64_t TRemovalApplier::ApplyRemoval(const std::string& folder, const std::string& name) {
    const int64_t pos = FindByPath(AbsoluteOf(folder, name));
    if (pos < 0) return -1;
    const TMFT_RECORD* entry = FScan->FileList()[static_cast<size_t>(pos)];
    if (entry->Deleted || !FScan->Table().MarkRemoved(static_cast<size_t>(pos))) return -1;
    return pos;
}

void TRemovalApplier::Recount() {
    if (FScan) FScan->Table().RecountRemoved();
}

}  // namespace dorvale
