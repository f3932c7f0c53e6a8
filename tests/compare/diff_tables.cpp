/*
 * Builds small file tables record by record and looks up the entries of a comparison by path. File
 * and Folder walk a path through FolderAt, which adds the folders it lacks, and Add puts each new
 * record into the table's lists. Done totals and orders the table and returns a reference to what
 * the builder owns, so the builder must outlive any comparison that points into it.
 */
#include "diff_tables.h"

#include <algorithm>
#include <functional>

namespace dorvale::test {

namespace {

// Each byte becomes one UTF-16 unit, so names must be ASCII, and at most 255 long to fit
// FilenameLen.
void Name(TFileTable& table, TMFT_RECORD& r, const std::string& name) {
    const std::u16string wide(name.begin(), name.end());
    r.Filename = table.Store().CopyName(wide.data(), wide.size());
    r.FilenameLen = static_cast<uint8_t>(wide.size());
}

}  // namespace

TTableBuilder::TTableBuilder() {
    FRoot = FTable->Store().NewRecord();
    FRoot->RecNo = 5;
    FRoot->FileRecFlags = kRecDirectory;
    Name(*FTable, *FRoot, "/scan");
    FTable->AddToFileList(FRoot);
    FTable->AddToDirList(FRoot);
    FTable->SetIdentity(5, {0, 5});
}

TMFT_RECORD* TTableBuilder::Add(TMFT_RECORD* parent, const std::string& name, bool folder, uint64_t identity) {
    TMFT_RECORD* r = FTable->Store().NewRecord();
    r->RecNo = FNext++;
    r->ParentRec = parent->RecNo;
    r->ParentMFTRec = parent;
    Name(*FTable, *r, name);
    // Identity 0 means none, so nothing is stored for the record.
    if (identity) FTable->SetIdentity(r->RecNo, {0, identity});
    FTable->AddToFileList(r);
    if (folder) {
        r->FileRecFlags = kRecDirectory;
        FTable->AddToDirList(r);
    }
    return r;
}

TMFT_RECORD* TTableBuilder::FolderAt(const std::string& path) {
    TMFT_RECORD* at = FRoot;
    size_t begin = 0;
    while (begin < path.size()) {
        const size_t end = std::min(path.find('/', begin), path.size());
        const std::string name = path.substr(begin, end - begin);
        const std::u16string wide(name.begin(), name.end());
        TMFT_RECORD* found = nullptr;
        for (TMFT_RECORD* r : FTable->FileList())
            if (r->ParentMFTRec == at && r->IsFolder() && std::u16string(r->Filename, r->FilenameLen) == wide) found = r;
        // The hash covers the path so far, so one folder path gets the same identity in two
        // builders; the | 1 keeps it from being 0, which Add takes as no identity.
        at = found ? found : Add(at, name, true, std::hash<std::string>()(path.substr(0, end)) | 1);
        begin = end + 1;
    }
    return at;
}

TTableBuilder& TTableBuilder::Folder(const std::string& path, uint64_t identity) {
    TMFT_RECORD* r = FolderAt(path);
    if (identity) FTable->SetIdentity(r->RecNo, {0, identity});
    return *this;
}

TTableBuilder& TTableBuilder::File(const std::string& path, const TFileFacts& facts) {
    const size_t slash = path.rfind('/');
    TMFT_RECORD* parent = slash == std::string::npos ? FRoot : FolderAt(path.substr(0, slash));
    TMFT_RECORD* r = Add(parent, slash == std::string::npos ? path : path.substr(slash + 1), false, facts.Identity);
    r->FileSize = facts.Size;
    // Rounded up to whole 4096-byte units: 5000 bytes take 8192, and 0 bytes take 0.
    r->AllocSize = (facts.Size + 4095) / 4096 * 4096;
    r->ModifiedDate = facts.Modified;
    r->DoNotCountFlag = facts.Link;
    return *this;
}

const TFileTable& TTableBuilder::Done() {
    // Totals come first, because the tree is ordered by size and a folder's size is its total.
    FTable->CalculateDirSizes(false, false);
    FTable->SortTreeSizeOrder();
    return *FTable;
}

std::string RelativePath(const TMFT_RECORD* r) {
    std::string path;
    // Stops at the root, which has no parent link, so the root's own path is empty.
    for (; r && r->ParentMFTRec; r = r->ParentMFTRec)
        path = std::string(r->Filename, r->Filename + r->FilenameLen) + (path.empty() ? "" : "/") + path;
    return path;
}

const TDiffEntry* EntryAt(const TScanDiff& diff, const std::string& path) {
    // The first match wins; a removed entry can have the same path as one that is present now.
    for (const TDiffEntry& e : diff.Entries())
        if (RelativePath(e.After ? e.After : e.Before) == path) return &e;
    return nullptr;
}

}  // namespace dorvale::test
