/*
 * Finds a child by a binary search over hashes of parent and name, sorted by Build. The array
 * holds positions rather than names, so Find needs the table Build read, in the same order, and
 * compares each candidate with its record because different names can share a hash.
 */
#include "child_name_index.h"

#include <algorithm>
#include <functional>

namespace dorvale {

// Mixes in the parent's address, so a key is good only while the records stay where they are.
uint64_t TChildNameIndex::KeyOf(const TMFT_RECORD* parent, std::u16string_view name) {
    const uint64_t h = std::hash<std::u16string_view>{}(name);
    const uint64_t p = reinterpret_cast<uintptr_t>(parent);
    return h ^ (p * 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

void TChildNameIndex::Build(const TFileTable& table) {
    const auto& list = table.FileList();
    FEntries.clear();
    FEntries.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const TMFT_RECORD* r = list[i];
        if (!r || !r->ParentMFTRec || r->ParentMFTRec == r || !r->IsNamed()) continue;
        FEntries.push_back({KeyOf(r->ParentMFTRec, {r->Filename, r->FilenameLen}), static_cast<uint32_t>(i)});
    }
    // Equal keys go by position, so Find returns the earliest of several matching entries.
    std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Pos < b.Pos;
    });
    FBuilt = true;
}

void TChildNameIndex::Clear() {
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<TEntry>().swap(FEntries);
    FBuilt = false;
}

int64_t TChildNameIndex::Find(const TFileTable& table, const TMFT_RECORD* parent, std::u16string_view name) const {
    const uint64_t key = KeyOf(parent, name);
    auto it = std::lower_bound(FEntries.begin(), FEntries.end(), key,
                               [](const TEntry& e, uint64_t k) { return e.Key < k; });
    const auto& list = table.FileList();
    for (; it != FEntries.end() && it->Key == key; ++it) {
        const TMFT_RECORD* r = it->Pos < list.size() ? list[it->Pos] : nullptr;
        if (r && r->ParentMFTRec == parent && std::u16string_view(r->Filename, r->FilenameLen) == name) return it->Pos;
    }
    return -1;
}

}  // namespace dorvale
