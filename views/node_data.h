// Row data of the folder tree. Rows live in one array owned by TTreeRows and are
// addressed by index (TNodeId); they point into the scanner's records, so the rows are
// cleared before the scanner is freed. One thread.
#pragma once
#include <cstdint>

#include "mft_record.h"

namespace dorvale {

using TNodeId = uint32_t;
constexpr TNodeId kNoNode = UINT32_MAX;
constexpr TNodeId kTopNode = 0;

// A row's treemap rectangle, unrounded; kept by the treemap drawing.
struct TMapRect {
    float X = 0, Y = 0, W = 0, H = 0;
};

enum class TRowKind { Top, Folder, FileGroup, File };

struct TNodeData {
    // The record shown; for a file-group row the private copy of its folder's record.
    TMFT_RECORD* Rec = nullptr;
    TNodeId Parent = kNoNode;
    uint32_t Row = 0;           // position among the parent's children, in sibling order
    uint32_t FirstChild = 0;    // offset of the children's ids in the model's child table
    uint32_t ChildCount = 0;    // valid once ChildrenMade
    uint32_t Source = 0;        // file-table index of Rec; the group's index for a file-group row
    int32_t Level = 0;          // depth: 0 on the top row
    bool IsFilesNode = false;   // a file-group row
    bool ChildrenMade = false;  // children materialised
    uint8_t SortKey = 0;        // the sort order the children are in (see TTreeRows)
    bool IsRemoved = false;     // an entry only a compared scan had; Source indexes its copy
};

}  // namespace dorvale
