// Builds small file tables in memory for the view tests: records go through AddRecord as a
// scan enters them, then the totals and the tree order are computed as after a scan.
#pragma once
#include <memory>
#include <string>

#include "ntfs_files.h"

namespace dorvale::test {

// 2023-07-01 12:00 and 2023-01-15 12:00 UTC as date-time values.
constexpr double kSummerNoon = 45108.5;
constexpr double kWinterNoon = 44941.5;

class TTableBuilder {
public:
    // `rootName` names the root as a scan of it would: "C:" for a dump, a mount point for a volume.
    explicit TTableBuilder(const std::u16string& rootName = u"C:");
    // Returns the new record; `parent` is a record returned earlier or Root().
    TMFT_RECORD* Folder(TMFT_RECORD* parent, const std::u16string& name, uint32_t attrib = 0x10);
    TMFT_RECORD* File(TMFT_RECORD* parent, const std::u16string& name, uint64_t size,
                      double modified = kSummerNoon, uint32_t attrib = 0x20);
    TMFT_RECORD* Root() const { return FRoot; }
    // Totals and tree order, as the scan driver leaves the table.
    TNTFS_FILES& Finish();
    TNTFS_FILES& Scan() { return *FScan; }
    // The finished table for an owner of its own; the builder is spent.
    std::unique_ptr<TNTFS_FILES> Take() { return std::move(FScan); }

private:
    TMFT_RECORD* Add(TMFT_RECORD& rec, const std::u16string& name);

    std::unique_ptr<TNTFS_FILES> FScan;
    TMFT_RECORD* FRoot = nullptr;
    uint64_t FNextRecNo = 24;
};

}  // namespace dorvale::test
