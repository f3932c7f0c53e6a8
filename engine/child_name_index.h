// TChildNameIndex: finds a file-table entry by its parent entry and its exact name, so that a
// path reported by the folder monitor reaches its record whether or not a tree row exists.
// Names compare exactly: on Linux "foo" and "Foo" are two files.
//
// Call order: Build after SortTreeSizeOrder (positions are tree-order positions) -> Find ->
// Clear before the table is cleared. One thread.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "file_table.h"

namespace dorvale {

class TChildNameIndex {
public:
    void Build(const TFileTable& table);
    void Clear();
    bool Built() const { return FBuilt; }
    // The position in the table's FileList of `parent`'s child named `name`, or -1.
    int64_t Find(const TFileTable& table, const TMFT_RECORD* parent, std::u16string_view name) const;

private:
    struct TEntry {
        uint64_t Key;  // parent and name hashed together
        uint32_t Pos;
    };
    static uint64_t KeyOf(const TMFT_RECORD* parent, std::u16string_view name);

    std::vector<TEntry> FEntries;  // by Key
    bool FBuilt = false;
};

}  // namespace dorvale
