// Extension statistics: bytes and files per lower-case extension over one result, largest
// first, and the twelve keys that get the treemap's colours.
//
// Call order: Build after a scan (or on a rebuild request) -> read Entries/Top12/RankOf until
// the next Build or Clear. Threading: one thread builds and reads (the scan's thread, or the
// UI thread after a recount); Build counts slices of the list on helper threads and joins them
// before it returns. The table must not change while Build runs.
#pragma once
#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mft_record.h"
#include "size_measure.h"

namespace dorvale {

struct TExtSizeEntry {
    std::u16string Key;  // ".txt", or empty for files without an extension
    uint64_t TotalSize = 0;  // saturates instead of wrapping
    uint64_t FileCount = 0;
};

constexpr size_t kTopExtensions = 12;
constexpr size_t kMaxExtensionKey = 15;

// The key of a file name: from its last "." on, A-Z lowered; empty without a dot or when
// longer than 15 units.
std::u16string ExtensionKey(std::u16string_view name);
// The same key written into `buffer`, for callers that meet it once per file.
std::u16string_view ExtensionKeyInto(std::u16string_view name, char16_t (&buffer)[kMaxExtensionKey]);

// -1, 0 or 1: larger TotalSize first, equal totals equal.
int CompareExtTotalDesc(const TExtSizeEntry& a, const TExtSizeEntry& b);

class TExtSizes {
public:
    TExtSizes() { Clear(); }
    // Every file entry counts, hard-link entries included; removed (Deleted) ones do not. By
    // size on disk a file's allocation counts once, under its first name, as in the totals.
    // threads 0: a slice per 100,000 entries; else that many; never more than the cores or eight.
    void Build(const std::vector<TMFT_RECORD*>& fileList, TSizeMeasure measure = TSizeMeasure::Size, int threads = 0);
    void Clear();

    bool Built() const { return FBuilt; }
    // Largest total first; ties in key order so that a result always ranks the same way.
    const std::vector<TExtSizeEntry>& Entries() const { return FEntries; }
    // The first twelve keys, padded with "*"; all "*" before the first build.
    const std::array<std::u16string, kTopExtensions>& Top12() const { return FTop12; }
    // The rank 0..11 of a key among the twelve, or -1.
    int RankOf(std::u16string_view key) const;

private:
    bool FBuilt = false;
    std::vector<TExtSizeEntry> FEntries;
    std::array<std::u16string, kTopExtensions> FTop12;
    struct TKeyHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>{}(key); }
    };
    std::unordered_map<std::u16string, int, TKeyHash, std::equal_to<>> FRankOfKey;
};

}  // namespace dorvale
