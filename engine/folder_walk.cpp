#include "folder_walk.h"
#include "scan_sources.h"

#include <algorithm>
#include <exception>

#include "exception_text.h"
#include "platform/dir_calls.h"
#include "platform/folder_path.h"
#include "platform/names.h"
#include "platform/process_limits.h"

namespace dorvale {

namespace {

constexpr uint64_t kRootRecNo = 5;
// Descriptors left for everything else the process opens.
constexpr long kReservedDescriptors = 64;
// Enough that one listing thread the system keeps waiting does not hold the others up; a
// few megabytes, less than the table itself needs again while it is sorted.
constexpr size_t kDefaultListedAhead = 1 << 15;

int ThreadCount(const TWalkOptions& options) {
    return options.Threads > 0 ? options.Threads : UsableCpuCount();
}

int KeptFolderBudget(const TWalkOptions& options, int threads) {
    if (options.MaxOpenFolders > 0) return options.MaxOpenFolders;
    const long spare = OpenFileLimit() / 2 - threads - kReservedDescriptors;
    return static_cast<int>(std::clamp(spare, 16L, 1L << 20));
}

}  // namespace

TWalkSource::TWalkSource(const std::string& rootFolder, const TWalkOptions& options)
    : FRootFolder(rootFolder), FOptions(options) {
    FTraits.RootName = BytesToUtf16(AbsoluteFolderPath(rootFolder));
    FTraits.MountedHere = true;
    FTraits.Walked = true;
    FTraits.PosixNames = true;
}

TFolderWalk::TFolderWalk(TFileTable& table, const TWalkJob& job) : FTable(table), FJob(job) {}

TMFT_RECORD* TFolderWalk::MakeRoot() {
    TMFT_RECORD* root = FTable.Store().NewRecord();
    root->RecNo = kRootRecNo;
    root->FileRecFlags = kRecDirectory;
    // The whole path is kept, even past the 255 units a name's length can say.
    const std::u16string& name = FJob.RootName;
    root->Filename = FTable.Store().CopyName(name.data(), name.size());
    root->FilenameLen = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
    FTable.AddToFileList(root);
    FTable.AddToDirList(root);
    return root;
}

TWalkOutcome TFolderWalk::Run() {
    const TWalkOptions& options = FJob.Options;
    TDirCalls& calls = options.Calls ? *options.Calls : SystemDirCalls();
    const int threads = ThreadCount(options);
    TMFT_RECORD* root = MakeRoot();
    // Frames outlive the lister, whose threads may point into their nodes, and are reused
    // level by level, so their lists of subfolders keep their memory.
    std::vector<TFrame> stack;
    const size_t ahead = options.MaxListedAhead > 0 ? static_cast<size_t>(options.MaxListedAhead) : kDefaultListedAhead;
    TWalkLister lister(calls, threads, KeptFolderBudget(options, threads), ahead);
    lister.ExcludeFolders(options.Exclude);
    size_t depth = 0;  // frames in use
    const auto enter = [&](TMFT_RECORD* folder, TWalkNode* node, double share) {
        if (depth == stack.size()) stack.emplace_back();
        stack[depth++].Start(folder, node, share);
    };
    enter(root, lister.Root(FJob.RootFolder), 1.0);
    bool complete = true;  // every folder so far walked to its end: its node can be reused
    while (depth > 0) {
        TFrame& top = stack[depth - 1];
        bool finished = false;
        if (!top.Listed) {
            if (*FJob.Cancelled) {
                complete = false;
                finished = true;
            } else if (!ListFolder(top, lister)) {
                finished = true;
            } else if (top.Subfolders.empty()) {
                FDone += top.Share;
                Report();
                finished = true;
            }
        } else if (top.Next < top.Subfolders.size() && !*FJob.Cancelled) {
            const TSubfolder s = top.Subfolders[top.Next++];
            enter(s.Record, s.Node, top.Share / static_cast<double>(top.Subfolders.size()));
            continue;
        } else {
            complete = complete && top.Next == top.Subfolders.size();
            finished = true;
        }
        if (!finished) continue;
        if (complete) lister.Release(top.Node);
        --depth;
        if (depth > 0) Report();
    }
    lister.Stop();
    return {FUnreadable, lister.Error()};
}

void TWalkSource::Scan(TFileTable& table, TScanJob& job) {
    table.Clear();
    table.KeepIdentities();
    const TWalkJob walk{FRootFolder, FTraits.RootName, FOptions, job.CancelFlag(), &job.OnProgress};
    // Entries come fast enough that a record block made ready ahead spares the walk's thread
    // the page faults of fresh memory.
    table.Store().PrepareAhead();
    try {
        const TWalkOutcome outcome = TFolderWalk(table, walk).Run();
        if (outcome.UnreadableFolders > 0)
            job.Warnings.push_back(outcome.UnreadableFolders == 1
                                       ? "1 folder could not be read"
                                       : std::to_string(outcome.UnreadableFolders) + " folders could not be read");
        if (!outcome.Error.empty()) job.Fail("The folder walk failed: " + outcome.Error);
    } catch (const std::exception& e) {
        job.Fail("The folder walk failed: " + ExceptionText(e));
    }
    table.Store().StopPreparingAhead();
    // The listing threads' batches are gone; what follows (totals, sorting) needs memory too.
    ReleaseFreedMemory();
}

// Numbers the folder's whole listing. False when the folder could not be opened.
bool TFolderWalk::ListFolder(TFrame& frame, TWalkLister& lister) {
    frame.Listed = true;
    for (;;) {
        TNextBatch next = lister.NextBatch(frame.Node);
        if (next.Batch) {
            EnterBatch(*next.Batch, frame);
            lister.Recycle(std::move(next.Batch));
        }
        if (next.Last) {
            if (next.Unreadable) ++FUnreadable;
            return !next.OpenFailed;
        }
    }
}

void TFolderWalk::EnterBatch(const TListingBatch& batch, TFrame& frame) {
    size_t nextSubfolder = 0;
    for (const TListedEntry& e : batch.Entries) {
        TMFT_RECORD* r = FTable.Store().NewRecord();
        r->RecNo = FNextRecNo++;
        r->ParentRec = frame.Folder->RecNo;
        r->ParentMFTRec = frame.Folder;
        r->DOSAttrib = e.DOSAttrib;
        r->FileSize = e.FileSize;
        r->AllocSize = e.AllocSize;
        r->ModifiedDate = e.ModifiedDate;
        SetRecordName(FTable.Store(), *r, batch.Names.data() + e.NameOffset, e.NameLength);
        FTable.SetIdentity(r->RecNo, TEntryIdentity{e.Device, e.Inode});
        if (e.HasOtherNames) {
            if (!FNamedFiles.insert({e.Device, e.Inode}).second) r->DoNotCountFlag = true;
            FTable.AddWalkedLink(r->RecNo, TWalkedLink{e.Inode, e.LinkCount});
        }
        FTable.AddToFileList(r);
        if (e.Kind == TEntryKind::File) {
            ++FFiles;
            continue;
        }
        r->FileRecFlags = e.Excluded ? kRecDirectory | kRecExcluded : kRecDirectory;
        FTable.AddToDirList(r);
        ++FFolders;
        if (e.Kind == TEntryKind::FolderToEnter && nextSubfolder < batch.Subfolders.size())
            frame.Subfolders.push_back({r, batch.Subfolders[nextSubfolder++]});
    }
}

void TFolderWalk::Report() {
    if (!*FJob.OnProgress) return;
    // The shares of a finished walk add up to 1 only within rounding.
    (*FJob.OnProgress)(static_cast<int32_t>(FDone * 100 + 1e-9), FFiles, FFolders);
}

}  // namespace dorvale
