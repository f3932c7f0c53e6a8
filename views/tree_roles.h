// Custom item-data roles of the folder tree for the window's delegate.
#pragma once
#include <Qt>

namespace dorvale {

enum TTreeRole : int {
    RowKindRole = Qt::UserRole + 1,  // int: TRowKind
    ShareRole,                       // float: share of the parent in percent (column 1)
    BarIndentRole,                   // int: indent steps of the share bar (column 1)
    BarPaletteRole,                  // int: palette index of the share bar (column 1)
    TextColourRole,                  // int: TTextColour of this cell
    StruckOutRole,                   // bool: the record is Deleted, or a compared scan's alone (red, struck through)
    IconRole,                        // int: TRowIcon (column 0)
    IconDimmedRole,                  // bool: hidden item, draw the icon faded/grey (column 0)
    ExtensionRole,                   // QString: upper-cased extension with its dot (file rows)
    NodeIdRole,                      // uint: the row's TNodeId
    ChangeShareRole                  // float: share among the siblings' changes, negative: shrunk (Change column)
};

// Colours named by their meaning; the delegate maps them onto its palette.
enum class TTextColour { WindowText, Highlight, GrayText, DeletedRed };

enum class TRowIcon { None, Folder, SystemFolder, LinkFolder, Disk, FileType };

}  // namespace dorvale
