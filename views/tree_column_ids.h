// The folder tree's ten columns in index order, with their caption keys; no Qt.
#pragma once

namespace dorvale {

enum TTreeColumn : int {
    kColFolder = 0,
    kColPercent = 1,
    kColSize = 2,
    kColFiles = 3,
    kColModified = 4,
    kColAttributes = 5,
    kColFolders = 6,
    kColItems = 7,
    kColAllocated = 8,
    kColChange = 9,
    kTreeColumnCount = 10
};

inline constexpr int kInitialSortColumn = kColSize;
inline constexpr bool kInitialSortDescending = true;

// The caption's translation key; the window looks it up. Empty for no column.
const char* TreeColumnKey(int column);

}  // namespace dorvale
