// Scan sources: whatever can fill a TFileTable (an NTFS volume or image, an MFT dump, a walk of
// a folder, an ncdu/gdu export, a snapshot) behind one interface, opened by one decision.
//
// Call order: OpenScanSource -> Scan (once) -> the table's CalculateDirSizes(true,
// Traits().ApplyUpcaseFactor) and SortTreeSizeOrder, or all of it through TScanSequence on the
// TNTFS_FILES facade (TNTFS_FILES::FromSource).
// Threading: Scan runs on the calling thread and may use helper threads of its own; only
// `TScanJob::Cancel` may be set from another thread while it runs.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_table.h"

namespace dorvale {

class TDirCalls;

// (percent, first count, second count): each source says what it passes (files and folders
// for walks and imports, records done and the records in all for MFT reads).
using TScanProgress = std::function<void(int32_t percent, int64_t a, int64_t b)>;

// True for a folder name a walk lists but does not enter. Called from the listing threads.
using TFolderExclusion = std::function<bool(std::u16string_view folderName)>;

// What the views and commands need to know of a result, whatever its source.
struct TScanTraits {
    char16_t Separator = u'/';  // between the names of a path
    std::u16string RootName;    // the root entry's name: "C:", a mount point, a walked folder
    bool MountedHere = false;   // the paths reach this machine's files now: item commands, the monitor
    bool CanBeDumped = false;   // an NTFS volume whose MFT can be written to a dump
    bool Walked = false;        // listed from a live file system: sizes and times can be checked again
    bool PosixNames = false;    // names and links as POSIX has them (a walk, an export, their snapshots)
    bool ApplyUpcaseFactor = false;  // the totals must scale allocations (a raw MFT copy)
    int64_t VolumeSerial = 0;   // the NTFS volume's serial number, 0 where unknown: one volume on both sides
};

// One scan's exchange with its caller.
struct TScanJob {
    TScanProgress OnProgress;                    // on the scanning thread
    const std::atomic<bool>* Cancel = nullptr;   // set from any thread: stop soon, the table stays partial
    std::vector<std::string> Warnings;           // the table is usable but incomplete; one English sentence each
    bool Failed = false;                         // no usable table: show nothing of it
    std::string Error;                           // why, when Failed

    bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
    // Never null: a flag nobody sets where the caller gave none.
    const std::atomic<bool>* CancelFlag() const {
        static const std::atomic<bool> never{false};
        return Cancel ? Cancel : &never;
    }
    void Fail(const std::string& message) {
        Failed = true;
        Error = message.substr(0, 255);
    }
};

class TScanSource {
public:
    virtual ~TScanSource() = default;
    virtual const TScanTraits& Traits() const = 0;
    // The target as opened (the device behind a mount point, the file, the folder).
    virtual const std::string& Target() const = 0;
    // Clears `table` and fills it with every entry, folders before their contents need not be.
    // Totals and order are left to the caller.
    virtual void Scan(TFileTable& table, TScanJob& job) = 0;
};

enum class TSourceChoice {
    Auto,  // a folder is walked unless it is an NTFS mount point whose device can be read
    Walk,  // walk the folder, whatever it is
    Mft,   // read an NTFS volume's MFT or fail
};

struct TScanSourceOptions {
    TSourceChoice Choice = TSourceChoice::Auto;
    bool UseRecordQuery = false;  // MFT reads: fetch every record through the record query
    int WalkThreads = 0;          // 0: one per core
    TDirCalls* Calls = nullptr;   // the walk's system-call seam; null: the real calls
    TFolderExclusion Exclude;     // walks: folders listed but not entered
    // Auto only: why a mount point was walked instead of read (empty when it was not).
    std::string* FallbackNote = nullptr;
};

// The source `target` names: a folder (walked, or the NTFS volume mounted there), a block
// device or volume image, an MFT dump, an ncdu/gdu export, or a snapshot. Null with `error`
// when there is none.
std::unique_ptr<TScanSource> OpenScanSource(const std::string& target, const TScanSourceOptions& options,
                                            std::string& error);

}  // namespace dorvale
