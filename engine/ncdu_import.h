// The import of an ncdu JSON export (major version 1, as ncdu and gdu write it) into a scanner's
// table, shaped like a folder walk: the root is record 5, every other entry numbered 24, 25, …
// in file order, folders before their contents. Folder sizes in the export are left out as the
// walk leaves them; a file with several names counts its allocation once, as du does.
// Call order: TNcduImport(table, job) -> Run, once, from the scanner's ProcessMFTRecords.
// Threading: Run reads the file and writes the table on the calling thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "file_table.h"
#include "json_reader.h"
#include "ntfs_files.h"

namespace dorvale {

class TByteSource;

struct TNcduJob {
    TByteSource* Source = nullptr;
    const std::atomic<bool>* Cancelled = nullptr;
    const TNFTS_OnProgress* OnProgress = nullptr;
};

struct TNcduOutcome {
    int64_t UnreadableFolders = 0;  // marked with read_error by the program that exported them
    int64_t UnreadableFiles = 0;
    std::string Error;              // with the position in the file where reading stopped
};

class TNcduImport {
public:
    // Folders nested deeper give an error: no export is made that deep, and it bounds the
    // folders kept open while reading. Tables checked after an import hold to it as well.
    static constexpr size_t kMaxDepth = 4096;

    TNcduImport(TFileTable& table, const TNcduJob& job);
    TNcduOutcome Run();

private:
    struct TInfo {
        std::u16string Name;
        bool Named = false;
        uint64_t ApparentSize = 0;
        uint64_t DiskSize = 0;
        std::optional<uint64_t> Device;
        std::optional<uint64_t> Inode;
        uint32_t LinkCount = 0;
        bool HardLink = false;
        bool ReadError = false;
        bool Excluded = false;  // a folder left out ("pattern", "otherfs", …): listed, not entered
        std::optional<int64_t> Mtime;
        std::optional<uint32_t> Mode;
    };
    struct TOpenFolder {
        TMFT_RECORD* Record;
        uint64_t Device;
    };

    void ReadHeader();
    void ReadMetadata();
    TInfo ReadInfo();
    TInfo ReadFolderInfo();
    void ReadField(const std::u16string& key, TInfo& info);
    void ReadTree();
    bool ReadEntry(std::vector<TOpenFolder>& open);
    TMFT_RECORD* Enter(const TInfo& info, TMFT_RECORD* parent, uint64_t device, bool folder);
    TMFT_RECORD* EnterRoot(const TInfo& info);
    bool CountsOnce(const TInfo& info, uint64_t device);
    void Report();

    TFileTable& FTable;
    const TNcduJob& FJob;
    TJsonReader FReader;
    bool FRepeatsMarked = false;  // gdu marks only the second and later names of a file
    uint64_t FNextRecNo = 24;
    int64_t FFiles = 0;
    int64_t FFolders = 0;
    TNcduOutcome FOutcome;
    std::set<std::pair<uint64_t, uint64_t>> FCountedInodes;  // (device, inode)
};

}  // namespace dorvale
