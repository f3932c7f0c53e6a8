// The folder tree's columns as the window lays them out: alignment, initial position, width.
#pragma once
#include <Qt>
#include <array>

#include "tree_column_ids.h"

namespace dorvale {

struct TTreeColumnInfo {
    Qt::Alignment Align;
    int Position;  // initial visual position
    int Width;
};

inline constexpr std::array<TTreeColumnInfo, kTreeColumnCount> kTreeColumns{{
    {Qt::AlignLeft, 0, 372},
    {Qt::AlignRight, 1, 125},
    {Qt::AlignRight, 2, 90},
    {Qt::AlignRight, 5, 70},
    {Qt::AlignLeft, 7, 140},
    {Qt::AlignLeft, 8, 70},
    {Qt::AlignRight, 6, 60},
    {Qt::AlignRight, 4, 60},
    {Qt::AlignRight, 3, 90},
    {Qt::AlignRight, 9, 130},
}};

inline constexpr Qt::SortOrder kInitialSortOrder =
    kInitialSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;

}  // namespace dorvale
