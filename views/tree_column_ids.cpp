#include "tree_column_ids.h"

#include <array>
#include <cstddef>

namespace dorvale {

const char* TreeColumnKey(int column) {
    static constexpr std::array<const char*, kTreeColumnCount> kKeys{
        "Folder", "Percent of Parent", "Size", "Files", "Modified",
        "Attributes", "Folders", "Items", "Allocated"};
    return column >= 0 && column < kTreeColumnCount ? kKeys[static_cast<size_t>(column)] : "";
}

}  // namespace dorvale
