// A folder of a walked result walked again: the folder is reached from the scanned root as
// the file operations reach an item (no links, no other mounts, still the folder scanned), its
// subtree is walked into a table of its own, and the result's subtree is then replaced by it
// (TFileTable::ReplaceSubtree), leaving the table as a whole walk would.
//
// Call order: TFolderRefresh (on the thread that owns the result) -> Walk (any thread; it
// reads nothing of the result) -> Apply (the owning thread, with nothing reading the table).
#pragma once
#include <string>

#include "file_table.h"
#include "ntfs_files.h"
#include "platform/scanned_item.h"

namespace dorvale {

class TFolderRefresh {
public:
    // `folder` is a folder entry of `scan`, a walked result.
    TFolderRefresh(const TNTFS_FILES& scan, TMFT_RECORD& folder, const TWalkOptions& options);

    // True when the folder was walked to its end. Otherwise the job says why (Failed) or was
    // cancelled; warnings name folders that could not be read.
    bool Walk(TScanJob& job);
    // The walk in place of the folder's subtree; false (nothing changed) when the folder is
    // no longer a live folder of `table`.
    bool Apply(TFileTable& table);

private:
    TMFT_RECORD& FFolder;
    TScannedItem FItem;
    TWalkOptions FOptions;
    TFileTable FFresh;
    double FFolderDate = 0;
};

}  // namespace dorvale
