#include "item_selection.h"

#include <QItemSelectionModel>
#include <algorithm>

#include "file_list_model.h"
#include "platform/names.h"

namespace dorvale {

namespace {

TItemRef MakeItem(QString path, const TMFT_RECORD* rec, bool folder) {
    TItemRef item{std::move(path), {}, rec, folder};
    item.Bytes = PathBytes(item.Path);
    return item;
}

}  // namespace

std::vector<TItemRef> TreeSelection(const TFolderTreeModel& model, const QItemSelectionModel& selection,
                                    const TSelectOptions& options) {
    std::vector<TItemRef> items;
    for (const TSelectedItem& s : model.GetSelectedItems(selection.selectedRows(), options)) {
        const TMFT_RECORD* rec = model.Node(s.Node).Rec;
        if (options.ParentFolders && !rec->IsFolder()) rec = rec->ParentMFTRec;
        items.push_back(MakeItem(s.Path, rec, rec && rec->IsFolder()));
    }
    return items;
}

std::vector<TItemRef> FileListSelection(const TFileListModel& model, const TNTFS_FILES& scan,
                                        const QItemSelectionModel& selection, const TSelectOptions& options) {
    std::vector<int> rows;
    for (const QModelIndex& index : selection.selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<TItemRef> items;
    for (const int row : rows) {
        const TMFT_RECORD* rec = model.Record(row);
        if (!rec || rec->Deleted) continue;
        if (options.ParentFolders && !rec->IsFolder()) rec = rec->ParentMFTRec;
        if (!rec) continue;
        QString path = QString::fromStdU16String(scan.GetFullPath(rec));
        if (options.ParentFolders && !items.empty() && items.back().Path == path) continue;
        items.push_back(MakeItem(std::move(path), rec, rec->IsFolder()));
    }
    return items;
}

bool MountedHere(const TNTFS_FILES& scan) { return scan.PathSeparator() == u'/' && !scan.IsImport(); }

std::string PathBytes(const QString& path) { return Utf16ToBytes(path.toStdU16String()); }

QUrl LocalFileUrl(const std::string& bytes) {
    const QByteArray encoded = QByteArray::fromStdString(bytes).toPercentEncoding("/");
    return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

// A walked link is a reparse point (to a folder it also carries the folder flag); a walk keeps
// the inode of files with several names. An MFT scan's records tell only folders from the rest.
TScannedItem ScannedItemOf(const TNTFS_FILES& scan, const TItemRef& item) {
    TScannedItem scanned{item.Bytes, item.Folder ? TItemKind::Folder : TItemKind::AnyFile};
    if (!item.Rec || !scan.SlowMode()) return scanned;
    if (item.Rec->DOSAttrib & kAttrReparsePoint)
        scanned.Kind = TItemKind::Link;
    else if (!item.Folder)
        scanned.Kind = TItemKind::File;
    if (const TWalkedLink* link = scan.WalkedLink(*item.Rec)) scanned.Inode = link->Inode;
    return scanned;
}

QString PathListText(const std::vector<TItemRef>& items) {
    QString text;
    for (const TItemRef& item : items) text += item.Path + '\n';
    return text;
}

}  // namespace dorvale
