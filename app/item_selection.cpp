#include "item_selection.h"

#include <QItemSelectionModel>
#include <QMimeData>
#include <algorithm>

#include "file_list_model.h"
#include "filetime.h"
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

bool MountedHere(const TNTFS_FILES& scan) { return scan.Traits().MountedHere; }

std::string PathBytes(const QString& path) { return Utf16ToBytes(path.toStdU16String()); }

QUrl LocalFileUrl(const std::string& bytes) {
    const QByteArray encoded = QByteArray::fromStdString(bytes).toPercentEncoding("/");
    return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

// A walked link is a reparse point (to a folder it also carries the folder flag); a walk keeps
// the inode of files with several names, and the size and time of what it could stat (a time
// of 0 means it could not). A folder's time changes with its contents, so only its kind counts.
// An MFT scan's records tell only folders from the rest, and its sizes and times are NTFS's own.
TScannedItem ScannedItemOf(const TNTFS_FILES& scan, const TItemRef& item) {
    TScannedItem scanned{item.Bytes, item.Folder ? TItemKind::Folder : TItemKind::AnyFile};
    scanned.Root = Utf16ToBytes(scan.GetFullPath(scan.Root()));
    if (!item.Rec || !scan.SlowMode()) return scanned;
    const TMFT_RECORD& rec = *item.Rec;
    const bool link = (rec.DOSAttrib & kAttrReparsePoint) != 0;
    if (link)
        scanned.Kind = TItemKind::Link;
    else if (!item.Folder)
        scanned.Kind = TItemKind::File;
    if (const TWalkedLink* walked = scan.WalkedLink(rec)) scanned.Inode = walked->Inode;
    if (!item.Folder && rec.ModifiedDate != 0 && rec.ModifiedDate != kNoDate) {
        scanned.ModifiedMs = DateTimeToUnixMs(rec.ModifiedDate);
        if (!link) scanned.Size = rec.FileSize;
    }
    return scanned;
}

std::unique_ptr<QMimeData> PathListMimeData(const std::vector<TItemRef>& items, bool localFiles) {
    auto data = std::make_unique<QMimeData>();
    if (!localFiles) {
        QString shown;
        for (const TItemRef& item : items) shown += item.Path + '\n';
        data->setText(shown);
        return data;
    }
    QByteArray text;
    QByteArray uris;
    for (const TItemRef& item : items) {
        text += QByteArray::fromStdString(item.Bytes) + '\n';
        uris += LocalFileUrl(item.Bytes).toEncoded() + "\r\n";
    }
    data->setData("text/uri-list", uris);
    data->setData("text/plain", text);
    data->setData("text/plain;charset=utf-8", text);
    return data;
}

}  // namespace dorvale
