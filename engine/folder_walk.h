// The folder walk: fills a scanner's table from folder listings. Entries are numbered 24, 25, …
// in the order they are listed; a folder's whole listing is numbered before any of its
// subfolders is entered, and subfolders are walked depth first in listing order.
// Call order: TFolderWalk(table, job) -> Run, once, from the scanner's ProcessMFTRecords.
// Threading: Run writes the table on the calling thread and reports progress there; listing
// threads of its own (TWalkLister) only read folders.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "file_table.h"
#include "folder_walk_lister.h"
#include "ntfs_files.h"

namespace dorvale {

// What the walk takes from its scanner; the scanner itself it does not touch.
struct TWalkJob {
    std::string RootFolder;
    std::u16string RootName;  // the root entry's name
    TWalkOptions Options;
    const std::atomic<bool>* Cancelled = nullptr;
    const TNFTS_OnProgress* OnProgress = nullptr;
};

struct TWalkOutcome {
    int64_t UnreadableFolders = 0;  // skipped, or listed only in part, because reading them failed
    std::string Error;              // the system's message when the walk could not go on
};

class TFolderWalk {
public:
    TFolderWalk(TFileTable& table, const TWalkJob& job);
    TWalkOutcome Run();

private:
    struct TSubfolder {
        TMFT_RECORD* Record;
        TWalkNode* Node;
    };
    struct TFrame {
        void Start(TMFT_RECORD* folder, TWalkNode* node, double share) {
            Folder = folder;
            Node = node;
            Share = share;
            Listed = false;
            Next = 0;
            Subfolders.clear();
        }
        TMFT_RECORD* Folder = nullptr;
        TWalkNode* Node = nullptr;
        double Share = 0;
        bool Listed = false;
        size_t Next = 0;
        std::vector<TSubfolder> Subfolders;
    };
    struct TFileId {
        uint64_t Device;
        uint64_t Inode;
        bool operator==(const TFileId&) const = default;
    };
    struct TFileIdHash {
        size_t operator()(const TFileId& id) const { return id.Inode * 0x9E3779B97F4A7C15ULL ^ id.Device; }
    };

    TMFT_RECORD* MakeRoot();
    bool ListFolder(TFrame& frame, TWalkLister& lister);
    void EnterBatch(const TListingBatch& batch, TFrame& frame);
    void Report();

    TFileTable& FTable;
    const TWalkJob& FJob;
    uint64_t FNextRecNo = 24;
    int64_t FFiles = 0;
    int64_t FFolders = 0;
    double FDone = 0;
    int64_t FUnreadable = 0;
    std::unordered_set<TFileId, TFileIdHash> FNamedFiles;  // files with several names, seen once
};

}  // namespace dorvale
