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
    const char* Caption;  // translation key: the Chinese rendering of the English caption
    Qt::Alignment Align;
    int Position;         // initial visual position
    int Width;
};

inline constexpr std::array<TTreeColumnInfo, kTreeColumnCount> kTreeColumns{{
    {"目录", Qt::AlignLeft, 0, 372},
    {"占父级百分比", Qt::AlignRight, 1, 125},
    {"大小", Qt::AlignRight, 2, 90},
    {"文件", Qt::AlignRight, 5, 70},
    {"修改时间", Qt::AlignLeft, 7, 140},
    {"属性", Qt::AlignLeft, 8, 70},
    {"文件夹", Qt::AlignRight, 6, 60},
    {"项目", Qt::AlignRight, 4, 60},
    {"已分配", Qt::AlignRight, 3, 90},
}};

inline constexpr int kInitialSortColumn = kColSize;
inline constexpr Qt::SortOrder kInitialSortOrder = Qt::DescendingOrder;

}  // namespace dorvale
