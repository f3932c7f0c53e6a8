/*
 * Streams an ncdu JSON export into the file table, entering each record as its description is
 * read. Scan empties the table, runs one TNcduImport and turns its outcome into warnings or a
 * failed job. Run reads the header and then the tree: ReadTree keeps a stack of open folders,
 * ReadEntry takes one element of the innermost, and Enter links a record to that folder, so a
 * parent exists before its children. Syntax errors are thrown as TJsonError and caught in Run, so
 * records entered before the error stay in the table.
 */
#include "ncdu_import.h"
#include "scan_sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>

#include "exception_text.h"
#include "filetime.h"
#include "platform/byte_source.h"

namespace dorvale {

namespace {

constexpr uint64_t kRootRecNo = 5;
// A Linux name has at most 255 bytes; a root's path may be long, but not this long.
constexpr size_t kMaxNameBytes = 1 << 16;
constexpr size_t kMaxProgramNameBytes = 256;
constexpr int64_t kEntriesPerReport = 4096;
// Keeps each size within the range of a signed 64-bit integer.
constexpr uint64_t kMaxSize = INT64_MAX;

uint32_t AttributesOf(const std::u16string& name, std::optional<uint32_t> mode, bool folder) {
    uint32_t a = folder ? kAttrDirectory : 0;
    if (!name.empty() && name[0] == u'.') a |= kAttrHidden;
    // Read-only means that nobody may write: 0444 has none of the 0222 bits and sets the flag,
    // 0644 keeps the owner's and does not. Without a mode in the export, neither this flag nor the
    // link flag is set.
    if (mode && (*mode & 0222) == 0) a |= kAttrReadOnly;
    if (mode && S_ISLNK(*mode)) a |= kAttrReparsePoint;
    return a;
}

std::string CountText(int64_t n, const char* one, const char* many) {
    return n == 1 ? std::string("1 ") + one : std::to_string(n) + " " + many;
}

}  // namespace

TNcduSource::TNcduSource(std::unique_ptr<TByteSource> file, const std::string& target)
    : FFile(std::move(file)), FTarget(target) {
    // The names are another machine's POSIX names.
    FTraits.PosixNames = true;
}

TNcduSource::~TNcduSource() = default;

void TNcduSource::Scan(TFileTable& table, TScanJob& job) {
    table.Clear();
    // Asked for before the import, because Enter hands over device and inode pairs as it goes.
    table.KeepIdentities();
    // TNcduImport keeps a reference to this job, so it must be a named object that lives until Run
    // returns.
    const TNcduJob import{FFile.get(), job.CancelFlag(), &job.OnProgress};
    try {
        const TNcduOutcome outcome = TNcduImport(table, import).Run();
        const char* when = " could not be read when the export was made";
        if (outcome.UnreadableFolders > 0)
            job.Warnings.push_back(CountText(outcome.UnreadableFolders, "folder", "folders") + when);
        if (outcome.UnreadableFiles > 0)
            job.Warnings.push_back(CountText(outcome.UnreadableFiles, "file", "files") + when);
        // The warnings above are added even when reading stopped early, as the counts cover what
        // was read until then.
        if (!outcome.Error.empty()) job.Fail("Cannot read the ncdu export: " + outcome.Error);
    } catch (const std::exception& e) {
        // Run turns only TJsonError into an outcome; other exceptions, such as a failed
        // allocation, arrive here.
        job.Fail("Cannot read the ncdu export: " + ExceptionText(e));
    }
}

TNcduImport::TNcduImport(TFileTable& table, const TNcduJob& job)
    : FTable(table), FJob(job), FReader(*job.Source) {}

// A cancelled run returns with an empty Error, so the outcome alone does not tell it from a
// complete one.
TNcduOutcome TNcduImport::Run() {
    try {
        ReadHeader();
        ReadTree();
    } catch (const TJsonError& e) {
        FOutcome.Error = e.what();
    }
    return FOutcome;
}

// [major, minor, {metadata}, tree]
void TNcduImport::ReadHeader() {
    FReader.Expect('[');
    // The full range is accepted so that an unsupported version reaches the message below, which
    // names it.
    const uint64_t major = FReader.ReadUnsigned("the major version", UINT64_MAX);
    if (major != 1) FReader.Fail("major version " + std::to_string(major) + " is not supported, only 1");
    FReader.Expect(',');
    // The minor version must be a number, but its value has no effect.
    FReader.ReadUnsigned("the minor version", UINT64_MAX);
    FReader.Expect(',');
    if (FReader.PeekToken() != '{') FReader.Fail("expected the metadata object");
    ReadMetadata();
    FReader.Expect(',');
}

void TNcduImport::ReadMetadata() {
    FReader.ReadObject(kMaxNameBytes, [this](const std::u16string& key) {
        // The metadata precedes the tree, so FRepeatsMarked is settled before CountsOnce first
        // needs it. A progname that is not a string is skipped like any other key instead of
        // ending the import.
        if (key == u"progname" && FReader.PeekToken() == '"')
            FRepeatsMarked = FReader.ReadString(kMaxProgramNameBytes) == u"gdu";
        else
            FReader.SkipValue(kMaxDepth);
    });
}

TNcduImport::TInfo TNcduImport::ReadInfo() {
    TInfo info;
    const TJsonPosition start =
        FReader.ReadObject(kMaxNameBytes, [&](const std::u16string& key) { ReadField(key, info); });
    // Checked only after the whole object, since its keys may come in any order; start makes the
    // error point at the beginning of the entry.
    if (!info.Named) TJsonReader::FailAt(start, "an entry has no name");
    if (info.Name.empty()) TJsonReader::FailAt(start, "an entry's name is empty");
    return info;
}

// Each branch must consume exactly one value, or the reader would take the rest of it for the next
// key. A repeated key overwrites the earlier value.
void TNcduImport::ReadField(const std::u16string& key, TInfo& info) {
    TJsonReader& r = FReader;
    if (key == u"name") {
        info.Name = r.ReadString(kMaxNameBytes);
        info.Named = true;
    } else if (key == u"asize") {
        info.ApparentSize = r.ReadUnsigned("asize", kMaxSize);
    } else if (key == u"dsize") {
        info.DiskSize = r.ReadUnsigned("dsize", kMaxSize);
    } else if (key == u"dev") {
        info.Device = r.ReadUnsigned("dev", UINT64_MAX);
    } else if (key == u"ino") {
        info.Inode = r.ReadUnsigned("ino", UINT64_MAX);
    } else if (key == u"nlink") {
        info.LinkCount = static_cast<uint32_t>(r.ReadUnsigned("nlink", UINT32_MAX));
    } else if (key == u"hlnkc") {
        info.HardLink = r.ReadBool("hlnkc");
    } else if (key == u"excluded") {
        // The presence of the key is what counts; its value is not looked at.
        r.SkipValue(kMaxDepth);
        info.Excluded = true;
    } else if (key == u"read_error") {
        info.ReadError = r.ReadBool("read_error");
    } else if (key == u"mtime") {
        info.Mtime = r.ReadSigned("mtime");
    } else if (key == u"mode") {
        info.Mode = static_cast<uint32_t>(r.ReadUnsigned("mode", UINT32_MAX));
    } else {
        // Unknown keys are passed over, so an export with additional fields still loads.
        r.SkipValue(kMaxDepth);
    }
}

// The opening of a folder's array and the description that must come first in it.
TNcduImport::TInfo TNcduImport::ReadFolderInfo() {
    FReader.Expect('[');
    if (FReader.PeekToken() != '{') FReader.Fail("a folder must start with its description");
    return ReadInfo();
}

// A folder is an array: its own description first, then its files and folders.
void TNcduImport::ReadTree() {
    if (FReader.PeekToken() != '[') FReader.Fail("expected the root folder");
    const TInfo root = ReadFolderInfo();
    // A root without a device counts as device 0, and entries that give none inherit their
    // folder's.
    std::vector<TOpenFolder> open{{EnterRoot(root), root.Device.value_or(0)}};
    // The loop ends once the root's own bracket pops the last folder. On cancel the function
    // returns at once, because the closing checks below would report an error in the middle of the
    // tree.
    while (!open.empty())
        if (!ReadEntry(open)) return;
    while (FReader.Accept(',')) FReader.SkipValue(kMaxDepth);
    FReader.Expect(']');
    FReader.ExpectEnd();
}

// One element of the innermost open folder, or its end. False when cancelled.
bool TNcduImport::ReadEntry(std::vector<TOpenFolder>& open) {
    if (FReader.Accept(']')) {
        open.pop_back();
        return true;
    }
    // A folder is pushed only after its description has been read, so each further element must
    // follow a comma.
    if (!FReader.Accept(',')) FReader.Fail("expected ',' or ']' in a folder");
    // A copy, because push_back below can move the vector's storage.
    const TOpenFolder parent = open.back();
    const int c = FReader.PeekToken();
    if (c == '{') {
        const TInfo info = ReadInfo();
        // An excluded entry is entered as a folder although it is written as a plain object,
        // without an array of contents.
        Enter(info, parent.Record, info.Device.value_or(parent.Device), info.Excluded);
    } else if (c == '[') {
        // The root is one of the open folders: with 4096 open, one more is refused.
        if (open.size() >= kMaxDepth) FReader.Fail("folders nested deeper than " + std::to_string(kMaxDepth) + " levels");
        const TInfo info = ReadFolderInfo();
        const uint64_t device = info.Device.value_or(parent.Device);
        // Enter runs before the push, so the folder gets its number ahead of its contents.
        open.push_back({Enter(info, parent.Record, device, true), device});
    } else {
        FReader.Fail("expected a file or a folder");
    }
    // The end of a folder has returned earlier, so the same total is not reported again for each
    // closing bracket.
    if ((FFiles + FFolders) % kEntriesPerReport == 0) Report();
    return !*FJob.Cancelled;
}

// The root keeps a null parent and is not included in FFolders, so progress counts only the
// entries below it.
TMFT_RECORD* TNcduImport::EnterRoot(const TInfo& info) {
    TMFT_RECORD* root = FTable.Store().NewRecord();
    root->RecNo = kRootRecNo;
    root->FileRecFlags = kRecDirectory;
    // The whole path is kept, even past the 255 units a name's length can say.
    root->Filename = FTable.Store().CopyName(info.Name.data(), info.Name.size());
    // Without the limit, the cast would turn a length of 300 into 44.
    root->FilenameLen = static_cast<uint8_t>(std::min<size_t>(info.Name.size(), 255));
    if (info.Mtime) root->ModifiedDate = UnixTimeToDateTime(*info.Mtime, 0);
    if (info.ReadError) ++FOutcome.UnreadableFolders;
    FTable.AddToFileList(root);
    FTable.AddToDirList(root);
    return root;
}

// Numbers follow the order of the calls, and the parent must already be in the table. For a folder
// the function returns before the sizes and link handling, so its asize and dsize are dropped.
TMFT_RECORD* TNcduImport::Enter(const TInfo& info, TMFT_RECORD* parent, uint64_t device, bool folder) {
    TMFT_RECORD* r = FTable.Store().NewRecord();
    r->RecNo = FNextRecNo++;
    r->ParentRec = parent->RecNo;
    r->ParentMFTRec = parent;
    r->DOSAttrib = AttributesOf(info.Name, info.Mode, folder);
    // Without an mtime the date stays 0 instead of becoming the start of 1970.
    if (info.Mtime) r->ModifiedDate = UnixTimeToDateTime(*info.Mtime, 0);
    SetRecordName(FTable.Store(), *r, info.Name.data(), info.Name.size());
    if (info.Inode) FTable.SetIdentity(r->RecNo, TEntryIdentity{device, *info.Inode});
    if (folder) {
        r->FileRecFlags = info.Excluded ? kRecDirectory | kRecExcluded : kRecDirectory;
        FTable.AddToFileList(r);
        FTable.AddToDirList(r);
        ++FFolders;
        if (info.ReadError) ++FOutcome.UnreadableFolders;
        return r;
    }
    r->FileSize = info.ApparentSize;
    r->AllocSize = info.DiskSize;
    // Other names of the same file can be matched only by inode, so an entry without one is
    // counted in full even if marked as a hard link.
    if (info.Inode && (info.HardLink || info.LinkCount > 1)) {
        r->DoNotCountFlag = !CountsOnce(info, device);
        FTable.AddWalkedLink(r->RecNo, TWalkedLink{*info.Inode, info.LinkCount});
    }
    FTable.AddToFileList(r);
    ++FFiles;
    if (info.ReadError) ++FOutcome.UnreadableFiles;
    return r;
}

// Whether this name of a file with several is the one whose allocation counts.
bool TNcduImport::CountsOnce(const TInfo& info, uint64_t device) {
    // gdu writes the inode only on the names after the first, which it has counted already.
    if (FRepeatsMarked) return !info.HardLink;
    // The insert succeeds only for the first name: (8, 100) met three times gives true, false,
    // false, while (9, 100) is another file. It changes the set, so it must run just once per
    // name.
    return FCountedInodes.insert({device, *info.Inode}).second;
}

void TNcduImport::Report() {
    if (!*FJob.OnProgress) return;
    const uint64_t size = FJob.Source->Size();
    // Capped at the file size so that the share cannot pass 1.
    const uint64_t done = std::min(FReader.Offset(), size);
    // An empty source counts as fully read, which avoids dividing by zero. The percentage is cut,
    // not rounded: 1999 of 2000 bytes gives 99.
    const double share = size == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(size);
    (*FJob.OnProgress)(static_cast<int32_t>(share * 100), FFiles, FFolders);
}

}  // namespace dorvale
