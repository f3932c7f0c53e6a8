#include "ext_stats.h"

#include <algorithm>
#include <cstdint>

namespace dorvale {

namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

struct TKey {
    std::u16string_view Text;
    uint32_t Hash = 0;
};

// The key of a name with its hash, so that counting a file allocates nothing.
TKey KeyInto(std::u16string_view name, char16_t (&buffer)[kMaxExtensionKey]) {
    TKey key{ExtensionKeyInto(name, buffer), 2166136261u};
    for (char16_t c : key.Text) key.Hash = (key.Hash ^ c) * 16777619u;
    return key;
}

// Open addressing from a key to its entry's position: a few hundred keys met a million times.
class TKeyIndex {
public:
    static constexpr size_t kNone = SIZE_MAX;

    size_t Find(const TKey& key, const std::vector<TExtSizeEntry>& entries) const {
        for (size_t i = key.Hash & Mask();; i = (i + 1) & Mask()) {
            const TSlot& slot = FSlots[i];
            if (slot.Position == 0) return kNone;
            if (slot.Hash == key.Hash && entries[slot.Position - 1].Key == key.Text) return slot.Position - 1;
        }
    }
    void Add(uint32_t hash, size_t position) {
        if ((FCount + 1) * 2 > FSlots.size()) Grow();
        Place({hash, position + 1});
        ++FCount;
    }

private:
    struct TSlot {
        uint32_t Hash = 0;
        size_t Position = 0;  // entry position + 1; 0 is free
    };
    size_t Mask() const { return FSlots.size() - 1; }
    void Place(TSlot slot) {
        size_t i = slot.Hash & Mask();
        while (FSlots[i].Position != 0) i = (i + 1) & Mask();
        FSlots[i] = slot;
    }
    void Grow() {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        for (const TSlot& slot : old)
            if (slot.Position != 0) Place(slot);
    }

    std::vector<TSlot> FSlots = std::vector<TSlot>(1024);
    size_t FCount = 0;
};

}  // namespace

std::u16string_view ExtensionKeyInto(std::u16string_view name, char16_t (&buffer)[kMaxExtensionKey]) {
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || name.size() - dot > kMaxExtensionKey) return {};
    const size_t length = name.size() - dot;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = name[dot + i];
        buffer[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    }
    return {buffer, length};
}

std::u16string ExtensionKey(std::u16string_view name) {
    char16_t buffer[kMaxExtensionKey];
    return std::u16string(ExtensionKeyInto(name, buffer));
}

int CompareExtTotalDesc(const TExtSizeEntry& a, const TExtSizeEntry& b) {
    if (a.TotalSize == b.TotalSize) return 0;
    return a.TotalSize > b.TotalSize ? -1 : 1;
}

void TExtSizes::Build(const std::vector<TMFT_RECORD*>& fileList, TSizeMeasure measure) {
    Clear();
    TKeyIndex positionOfKey;
    char16_t buffer[kMaxExtensionKey];
    // Files of one folder mostly share their type; the last key saves the lookup.
    std::u16string lastKey(u"*");
    size_t lastPosition = 0;
    for (const TMFT_RECORD* e : fileList) {
        if (!e || e->IsFolder() || e->Deleted) continue;
        const TKey key = KeyInto(std::u16string_view(e->Filename ? e->Filename : u"", e->FilenameLen), buffer);
        if (key.Text != lastKey) {
            lastPosition = positionOfKey.Find(key, FEntries);
            if (lastPosition == TKeyIndex::kNone) {
                lastPosition = FEntries.size();
                FEntries.push_back({std::u16string(key.Text), 0, 0});
                positionOfKey.Add(key.Hash, lastPosition);
            }
            lastKey.assign(key.Text);
        }
        TExtSizeEntry& entry = FEntries[lastPosition];
        const uint64_t size = measure == TSizeMeasure::Size ? e->FileSize : e->DoNotCountFlag ? 0 : e->AllocSize;
        entry.TotalSize = SaturatingAdd(entry.TotalSize, size);
        ++entry.FileCount;
    }
    std::sort(FEntries.begin(), FEntries.end(), [](const TExtSizeEntry& a, const TExtSizeEntry& b) {
        const int c = CompareExtTotalDesc(a, b);
        return c != 0 ? c < 0 : a.Key < b.Key;
    });
    for (size_t i = 0; i < kTopExtensions && i < FEntries.size(); ++i) {
        FTop12[i] = FEntries[i].Key;
        FRankOfKey.emplace(FEntries[i].Key, static_cast<int>(i));
    }
    FBuilt = true;
}

void TExtSizes::Clear() {
    FBuilt = false;
    FEntries.clear();
    FTop12.fill(u"*");
    FRankOfKey.clear();
}

int TExtSizes::RankOf(std::u16string_view key) const {
    const auto it = FRankOfKey.find(key);
    return it == FRankOfKey.end() ? -1 : it->second;
}

}  // namespace dorvale
