// The selected items of a view as paths for the item commands. Each item carries its own
// full path (shown text and exact bytes) and its record, never a path rebuilt from another
// item's folder. UI thread only; the items live for one command.
#pragma once
#include <QString>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "folder_tree_model.h"
#include "platform/scanned_item.h"

class QItemSelectionModel;
class QMimeData;

namespace dorvale {

class TFileListModel;

struct TItemRef {
    QString Path;                      // as shown; names that are not UTF-8 hold U+DC80..U+DCFF
    std::string Bytes;                 // the same path as the file system knows it
    const TMFT_RECORD* Rec = nullptr;  // the item's record (for ParentFolders: the folder's)
    bool Folder = false;
};

// The tree's selected rows by GetSelectedItems' rules.
std::vector<TItemRef> TreeSelection(const TFolderTreeModel& model, const QItemSelectionModel& selection,
                                    const TSelectOptions& options);
// The file list's selected rows in list order; with ParentFolders each file gives its folder
// and a folder equal to the one before is dropped. The list holds no nesting to skip.
std::vector<TItemRef> FileListSelection(const TFileListModel& model, const TNTFS_FILES& scan,
                                        const QItemSelectionModel& selection, const TSelectOptions& options);

// Whether the result's paths lie on this machine (a walk, a mounted volume) rather than in a
// dump or an unmounted image, whose paths read "C:\…", or in an ncdu export of another machine,
// whose "/" paths may name something else here.
bool MountedHere(const TNTFS_FILES& scan);

// The path's bytes: lone surrogates U+DC80..U+DCFF become their original byte.
std::string PathBytes(const QString& path);
// A file URL of exact bytes, percent-encoded; QUrl::fromLocalFile would re-encode them.
QUrl LocalFileUrl(const std::string& bytes);

// What the scan knew of the item, for the check before a file operation.
TScannedItem ScannedItemOf(const TNTFS_FILES& scan, const TItemRef& item);

// The paths for the clipboard, each followed by a line feed. Files of this machine go in their
// exact bytes: as plain text (also offered as UTF-8 text, which it is unless a name is not) and
// as a URI list of percent-encoded file URLs. Other results' paths (a dump's "C:\…") are only
// text, as shown.
std::unique_ptr<QMimeData> PathListMimeData(const std::vector<TItemRef>& items, bool localFiles);

}  // namespace dorvale
