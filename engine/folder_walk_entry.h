// One listed folder entry as the walk enters it into the table: attributes, sizes and time
// mapped from the Linux status, the name already in UTF-16. Pure functions.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dir_listing.h"
#include "scan_source.h"

namespace dorvale {

enum class TEntryKind : uint8_t { File, Folder, FolderToEnter };

struct TListedEntry {
    uint64_t FileSize = 0;
    uint64_t AllocSize = 0;
    double ModifiedDate = 0;
    uint64_t Inode = 0;   // with Device: the entry's identity, where the listing told it
    uint64_t Device = 0;
    uint32_t LinkCount = 0;
    uint32_t DOSAttrib = 0;
    uint32_t NameOffset = 0;  // into the listing's name buffer
    uint16_t NameLength = 0;
    TEntryKind Kind = TEntryKind::File;
    bool HasOtherNames = false;  // a non-folder whose link count is above 1
    bool Excluded = false;       // a folder the rules keep the walk out of
};

// Allocation below this is taken as 0: such a file adds nothing to allocated totals.
constexpr uint64_t kMinCountedAlloc = 4096;

// Maps `entry`; its name is appended to `names`. A folder on another device than `walkDevice`
// (when known) is a mount point; one that `exclude` names is listed but not entered.
TListedEntry MakeListedEntry(const TFolderEntry& entry, std::optional<uint64_t> walkDevice,
                             const TFolderExclusion& exclude, std::vector<char16_t>& names);

}  // namespace dorvale
