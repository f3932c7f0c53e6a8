// TScanDiff: two finished scans compared entry by entry, without Qt.
//
// Call order: both tables totalled and in tree order (their scans' Ordered phase) -> construct
// -> read. The diff keeps pointers to the tables' records, so the tables must outlive it and
// must not change while it lives. Construction borrows helper threads for the lookups, the
// name checks and the entries, and pairs in tree order on the calling thread; reading may
// happen on any thread.
//
// Matching: the roots always pair. Then, where the two scans are of one source, entries pair
// by identity (TFileTable::IdentityOf), so a folder renamed or moved inside the scan is one
// entry that moved; the rest pair by their name under the paired parent, which is matching by
// path. Whatever stays alone was removed (before) or added (after).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_table.h"

namespace dorvale {

enum class TChange : uint8_t { Unchanged, Added, Removed, Grown, Shrunk, Moved };

struct TDiffOptions {
    // Names compare as NTFS compares them (through UpcaseTable) rather than exactly: the rule
    // of the newer scan's source.
    bool FoldCase = false;
    // Both scans are of one volume or folder, so equal identities mean the same item.
    bool MatchIdentity = false;
    // Identities may be given again to a new item once the old one is gone (inodes): an
    // identity then pairs a file only when its size and time stayed, and a folder only when
    // it kept its name or its folder.
    bool IdentitiesReused = false;
};

// One entry of either side, or a pair. Deltas are after minus before; a folder's are those of
// everything below it, a file's its own (allocation only where its table counts it).
struct TDiffEntry {
    const TMFT_RECORD* Before = nullptr;
    const TMFT_RECORD* After = nullptr;
    int64_t SizeDelta = 0;
    int64_t AllocatedDelta = 0;
    int32_t FilesDelta = 0;
    TChange Change = TChange::Unchanged;
};

struct TDiffTotals {
    // The roots' deltas: the difference of the two scans' totals.
    int64_t SizeDelta = 0;
    int64_t AllocatedDelta = 0;
    int64_t FilesDelta = 0;
    int64_t FoldersDelta = 0;
    // Entries by change, files and folders alike (the roots not counted).
    size_t Added = 0;
    size_t Removed = 0;
    size_t Grown = 0;
    size_t Shrunk = 0;
    size_t Moved = 0;
};

class TScanDiff {
public:
    TScanDiff(const TFileTable& before, const TFileTable& after, const TDiffOptions& options);

    // Every entry of the after side in its table's order (the root first), then the entries
    // of the before side that were removed, in theirs.
    const std::vector<TDiffEntry>& Entries() const { return FEntries; }
    const TDiffTotals& Totals() const { return FTotals; }
    // The entries whose change is not Unchanged, largest absolute size delta first (ties in
    // the order of Entries); at most `limit` of them, all with 0.
    std::vector<const TDiffEntry*> LargestChanges(size_t limit = 0) const;

private:
    std::vector<TDiffEntry> FEntries;
    TDiffTotals FTotals;
};

}  // namespace dorvale
