// The table's lists keyed by record number (FExFileList, FIndexFileList, FBaseFileList).
// Most lookups miss, so a presence bitmap answers them without touching the hash table.
// Single writer: the thread filling the table.
#pragma once
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace dorvale {

template <typename Value>
class TKeyedList {
public:
    const Value* Find(uint64_t key) const {
        if (!MayContain(key)) return nullptr;
        auto it = FMap.find(key);
        return it == FMap.end() ? nullptr : &it->second;
    }
    Value* Find(uint64_t key) {
        return const_cast<Value*>(static_cast<const TKeyedList&>(*this).Find(key));
    }
    // Registers `value` unless the key is present: the first registration wins.
    void InsertFirst(uint64_t key, const Value& value) {
        if (FMap.emplace(key, value).second) Mark(key);
    }
    // The value under `key`, created empty when absent.
    Value& At(uint64_t key) {
        Mark(key);
        return FMap[key];
    }
    // Room for keys below `keys` in the bitmap and for `entries` in the map, made once instead
    // of grown step by step.
    void Reserve(uint64_t keys, size_t entries) {
        FPresent.resize(std::max<uint64_t>(FPresent.size(), std::min(keys, kBitmapKeys) / 64 + 1), 0);
        FMap.reserve(entries);
    }
    void Clear() {
        FMap.clear();
        FPresent.clear();
    }

private:
    // Keys this large bypass the bitmap rather than sizing it to them.
    static constexpr uint64_t kBitmapKeys = 1ULL << 32;

    bool MayContain(uint64_t key) const {
        if (key >= kBitmapKeys) return !FMap.empty();
        const uint64_t word = key / 64;
        return word < FPresent.size() && (FPresent[word] >> (key % 64)) & 1;
    }
    void Mark(uint64_t key) {
        if (key >= kBitmapKeys) return;
        const uint64_t word = key / 64;
        if (word >= FPresent.size()) FPresent.resize(std::max<uint64_t>(word + 1, FPresent.size() * 2), 0);
        FPresent[word] |= 1ULL << (key % 64);
    }

    std::unordered_map<uint64_t, Value> FMap;
    std::vector<uint64_t> FPresent;
};

}  // namespace dorvale
