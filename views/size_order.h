// The file list's own order: every file of the table not removed, largest first, equal sizes in tree order
// (ancestors first, folders before files, siblings by name). Built once per scan from a finished
// table; the table itself is never reordered. Read-only afterwards, so threads may share it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ntfs_files.h"
#include "size_measure.h"

namespace dorvale {

// Ranks that order any two files of equal size as CompareTreeOrder does, computed without ancestor walks: children grouped under their parent,
// each group sorted once, ranks handed out depth first.
// Entries no root reaches (a parent cycle) rank after all others in table order; null slots too.
std::vector<uint32_t> TreeOrderRanks(const std::vector<TMFT_RECORD*>& table);
// The same with each position's parent position (-1: none) already known.
std::vector<uint32_t> TreeOrderRanks(const std::vector<TMFT_RECORD*>& table, const std::vector<int32_t>& parent);

struct TRankedFile {
    const TMFT_RECORD* Rec;
    uint32_t Rank;
};

// CompareSizeDesc with the tie broken by rank: negative when `a` comes first.
int32_t CompareSizeDescRanked(const TRankedFile& a, const TRankedFile& b);

class TSizeOrderIndex {
public:
    TSizeOrderIndex() = default;
    // Largest by `measure` first.
    explicit TSizeOrderIndex(const TNTFS_FILES& scan, TSizeMeasure measure = TSizeMeasure::Size);
    size_t Size() const { return FFiles.size(); }
    const TMFT_RECORD* At(size_t i) const { return FFiles[i]; }
    const std::vector<const TMFT_RECORD*>& Files() const { return FFiles; }
    // Entry i's name, kept beside the record pointer so that a walk over names reads no record.
    std::u16string_view Name(size_t i) const { return FNames[i]; }
    // Entry i's full path, as GetFullPath gives it, into `out` (its capacity is reused).
    void FullPath(size_t i, std::u16string& out) const;

private:
    // A folder's name under its parent's path id; the whole path is kept where it is short.
    struct TFolderPath {
        uint32_t Parent;  // kNoFolderPath at a top, whose path is always kept
        std::u16string_view Name;
        std::u16string Path;
        bool Cached;
    };
    // Marks while the ids are made; every real id lies below them.
    static constexpr uint32_t kNoFolderPath = UINT32_MAX;
    static constexpr uint32_t kOnWalk = UINT32_MAX - 1;
    static constexpr uint32_t kOnCycle = UINT32_MAX - 2;
    // Longer folder paths are put together when asked for: a deep chain would keep each
    // folder's whole path, and that grows with the square of its depth.
    static constexpr size_t kCachedPathUnits = 4096;

    static bool FolderPathsHold(const std::vector<TMFT_RECORD*>& table);
    std::vector<uint32_t> FolderIds(const std::vector<TMFT_RECORD*>& table, const std::vector<int32_t>& parent);
    uint32_t FolderId(size_t p, const std::vector<TMFT_RECORD*>& table, const std::vector<int32_t>& parent,
                      std::vector<uint32_t>& idOfFolder, std::vector<size_t>& walk);
    void FolderPath(uint32_t id, std::u16string& out) const;

    const TNTFS_FILES* FScan = nullptr;
    std::vector<const TMFT_RECORD*> FFiles;  // the table's files (no folders, no null slots)
    std::vector<std::u16string_view> FNames;
    // Each file's folder path id; kNoFolderPath where the engine must build the path.
    std::vector<uint32_t> FFolderOf;
    std::vector<TFolderPath> FFolderPaths;
};

}  // namespace dorvale
