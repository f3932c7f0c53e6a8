// The folder tree's nine columns in index order, with the window's initial layout.
#pragma once
#include <Qt>
#include <array>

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
    kTreeColumnCount = 9
};

struct TTreeColumnInfo {
    const char* Caption;  // translation key
    Qt::Alignment Align;
    int Position;         // initial visual position
    int Width;
};

inline constexpr std::array<TTreeColumnInfo, kTreeColumnCount> kTreeColumns{{
    {"Folder", Qt::AlignLeft, 0, 372},
    {"Percent of Parent", Qt::AlignRight, 1, 125},
    {"Size", Qt::AlignRight, 2, 90},
    {"Files", Qt::AlignRight, 5, 70},
    {"Modified", Qt::AlignLeft, 7, 140},
    {"Attributes", Qt::AlignLeft, 8, 70},
    {"Folders", Qt::AlignRight, 6, 60},
    {"Items", Qt::AlignRight, 4, 60},
    {"Allocated", Qt::AlignRight, 3, 90},
}};

inline constexpr int kInitialSortColumn = kColSize;
inline constexpr Qt::SortOrder kInitialSortOrder = Qt::DescendingOrder;

}  // namespace dorvale
