// The columns of a snapshot's content, in the order they are stored. Folder totals are not
// among them: every source leaves them to the recount that follows reading.
#pragma once
#include <cstddef>

namespace dorvale::snapshot {

enum class TColumn : size_t {
    kFlags,        // one byte per entry
    kParent,       // entries back to the entry's folder, which comes before; 0 for the root, the first entry
    kNameLengths,  // bytes of the name
    kNames,
    kSizes,
    kAllocations,
    kTimes,        // the modification time's bits, exclusive-or the entry's before
    kAttributes,
    kRecordFlags,
    kHardLinks,
    kDevices,      // known identities: differences to the entry's before (none: 0), zigzagged
    kIds,          // their low 48 bits
    kIdTops,       // their top 16 bits: an NTFS record's sequence number
    kLinkCounts,   // walked files with several names
    kCount
};
using enum TColumn;
constexpr size_t kColumnCount = static_cast<size_t>(TColumn::kCount);

}  // namespace dorvale::snapshot
