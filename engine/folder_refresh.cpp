/*
 * Refreshes one folder in three steps: the constructor copies its path, root and identity out of
 * the result, Walk fills a private table from them, and Apply swaps that table in. A failed or
 * cancelled Walk leaves the result untouched, since only Apply writes to it. Unreadable subfolders
 * just add a warning.
 */
#include "folder_refresh.h"

#include <exception>

#include "exception_text.h"
#include "filetime.h"
#include "folder_walk.h"
#include "platform/names.h"
#include "platform/scanned_folder.h"

namespace dorvale {

namespace {

std::string UnreadableWarning(int64_t count) {
    return count == 1 ? "1 folder could not be read" : std::to_string(count) + " folders could not be read";
}

}  // namespace

TFolderRefresh::TFolderRefresh(const TNTFS_FILES& scan, TMFT_RECORD& folder, const TWalkOptions& options)
    : FFolder(folder), FOptions(options) {
    FItem.Path = Utf16ToBytes(scan.GetFullPath(&folder));
    FItem.Kind = TItemKind::Folder;
    FItem.Root = Utf16ToBytes(scan.GetFullPath(scan.Root()));
    const TEntryIdentity identity = scan.Table().IdentityOf(folder);
    FItem.Device = identity.Device;
    FItem.Inode = identity.Id;
}

bool TFolderRefresh::Walk(TScanJob& job) {
    TDirCalls& calls = FOptions.Calls ? *FOptions.Calls : SystemDirCalls();
    TOpenedFolder opened;
    std::string why;
    if (!OpenScannedFolder(calls, FItem, opened, why)) {
        job.Fail(FItem.Path + ": " + why);
        return false;
    }
    FFolderDate = UnixTimeToDateTime(opened.ModifiedSeconds, opened.ModifiedNanoseconds);
    FFresh.KeepIdentities();
    TWalkJob walk;
    // The walk starts from the descriptor just opened, not from the path, so it must stay open
    // until Run returns. RootName stays empty because only entries below this root are taken over.
    walk.RootFolder = DescriptorPath(opened.Fd);
    walk.Options = FOptions;
    walk.Cancelled = job.CancelFlag();
    walk.OnProgress = &job.OnProgress;
    try {
        const TWalkOutcome outcome = TFolderWalk(FFresh, walk).Run();
        if (outcome.UnreadableFolders > 0) job.Warnings.push_back(UnreadableWarning(outcome.UnreadableFolders));
        if (!outcome.Error.empty()) job.Fail("The folder walk failed: " + outcome.Error);
    } catch (const std::exception& e) {
        job.Fail("The folder walk failed: " + ExceptionText(e));
    }
    calls.Close(opened.Fd);
    // A cancelled walk need not report an error, so cancelling is tested separately.
    return !job.Failed && !job.Cancelled();
}

// The folder's time is its own again before the count raises it to its newest file's.
bool TFolderRefresh::Apply(TFileTable& table) {
    const double before = FFolder.ModifiedDate;
    // A count never lowers a folder's time, so a later date left by the old contents would survive
    // it.
    FFolder.ModifiedDate = FFolderDate;
    if (!table.ReplaceSubtree(FFolder, FFresh)) {
        FFolder.ModifiedDate = before;
        return false;
    }
    FFresh.Clear();
    return true;
}

}  // namespace dorvale
