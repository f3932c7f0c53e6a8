/*
 * Counts files and bytes per extension in slices of the list, then merges and ranks them. Each
 * slice fills its own entry vector, with a TKeyIndex from key to position beside it, so the slices
 * share no counters. The first slice's entries take in the others', the result is sorted, and the
 * leading keys get the ranks that RankOf looks up.
 */
#include "ext_stats.h"

#include <algorithm>
#include <cstdint>

#include "parallel_ranges.h"

namespace dorvale {

namespace {

// A slice below this many entries costs more to start than it saves.
constexpr size_t kEntriesPerThread = 100000;

// Compares with the room left, since a + b itself could wrap: with a two below the maximum, b = 3
// gives the maximum.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

struct TKey {
    // A view into the caller's buffer or entry, good only while that text stays in place.
    std::u16string_view Text;
    uint32_t Hash = 0;
};

// The key of a name with its hash, so that counting a file allocates nothing.
TKey KeyOf(std::u16string_view text) {
    TKey key{text, 2166136261u};
    for (char16_t c : key.Text) key.Hash = (key.Hash ^ c) * 16777619u;
    return key;
}

TKey KeyInto(std::u16string_view name, char16_t (&buffer)[kMaxExtensionKey]) {
    return KeyOf(ExtensionKeyInto(name, buffer));
}

// Open addressing from a key to its entry's position: a few hundred keys met a million times.
class TKeyIndex {
public:
    static constexpr size_t kNone = SIZE_MAX;

    size_t Find(const TKey& key, const std::vector<TExtSizeEntry>& entries) const {
        // Probing ends at a free slot, and Add keeps at least half of them free. The stored hash
        // is compared first to spare most string comparisons; `entries` must be the vector whose
        // positions were added.
        for (size_t i = key.Hash & Mask();; i = (i + 1) & Mask()) {
            const TSlot& slot = FSlots[i];
            if (slot.Position == 0) return kNone;
            if (slot.Hash == key.Hash && entries[slot.Position - 1].Key == key.Text) return slot.Position - 1;
        }
    }
    void Add(uint32_t hash, size_t position) {
        // Keeps the table at most half full: with 1024 slots the 513th key doubles it. Duplicates
        // are not looked for, so call Find first.
        if ((FCount + 1) * 2 > FSlots.size()) Grow();
        Place({hash, position + 1});
        ++FCount;
    }

private:
    struct TSlot {
        uint32_t Hash = 0;
        size_t Position = 0;  // entry position + 1; 0 is free
    };
    // Works as a remainder only because the slot count is a power of two, 1024 doubled.
    size_t Mask() const { return FSlots.size() - 1; }
    void Place(TSlot slot) {
        size_t i = slot.Hash & Mask();
        while (FSlots[i].Position != 0) i = (i + 1) & Mask();
        FSlots[i] = slot;
    }
    void Grow() {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        // A wider mask can move a slot, so each one is placed anew; the stored hash is enough for
        // that, without the key's text.
        for (const TSlot& slot : old)
            if (slot.Position != 0) Place(slot);
    }

    std::vector<TSlot> FSlots = std::vector<TSlot>(1024);
    size_t FCount = 0;
};

}  // namespace

std::u16string_view ExtensionKeyInto(std::u16string_view name, char16_t (&buffer)[kMaxExtensionKey]) {
    const size_t dot = name.rfind(u'.');
    // The length includes the dot: a dot and 14 letters fit, a dot and 15 give the empty key.
    if (dot == std::u16string_view::npos || name.size() - dot > kMaxExtensionKey) return {};
    const size_t length = name.size() - dot;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = name[dot + i];
        // Only A-Z are folded; names that differ in the case of other letters keep separate keys.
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

namespace {

// One slice's counts, each key once, in the order first met.
void CountSlice(const TMFT_RECORD* const* begin, const TMFT_RECORD* const* end, TSizeMeasure measure,
                std::vector<TExtSizeEntry>& entries) {
    TKeyIndex positionOfKey;
    char16_t buffer[kMaxExtensionKey];
    // Files of one folder mostly share their type; the last key saves the lookup.
    std::u16string lastKey(u"*");
    size_t lastPosition = 0;
    for (const TMFT_RECORD* const* it = begin; it != end; ++it) {
        const TMFT_RECORD* e = *it;
        if (!e || e->IsFolder() || e->Deleted) continue;
        const TKey key = KeyInto(std::u16string_view(e->Filename ? e->Filename : u"", e->FilenameLen), buffer);
        // The initial "*" equals no key, as a key is empty or starts with a dot, so the first file
        // is looked up even without an extension.
        if (key.Text != lastKey) {
            lastPosition = positionOfKey.Find(key, entries);
            if (lastPosition == TKeyIndex::kNone) {
                lastPosition = entries.size();
                entries.push_back({std::u16string(key.Text), 0, 0});
                positionOfKey.Add(key.Hash, lastPosition);
            }
            // Copied, because key.Text points into the buffer that the next file overwrites.
            lastKey.assign(key.Text);
        }
        // Taken after the push_back above, which may move the entries.
        TExtSizeEntry& entry = entries[lastPosition];
        // By size on disk a flagged entry adds no bytes but still counts as a file.
        const uint64_t size = measure == TSizeMeasure::Size ? e->FileSize : e->DoNotCountFlag ? 0 : e->AllocSize;
        entry.TotalSize = SaturatingAdd(entry.TotalSize, size);
        ++entry.FileCount;
    }
}

// The slices' counts summed per key; saturation gives the same total in any order.
std::vector<TExtSizeEntry> MergeSlices(std::vector<std::vector<TExtSizeEntry>>& slices) {
    std::vector<TExtSizeEntry> merged = std::move(slices.front());
    TKeyIndex positionOfKey;
    // The slice's own index ended with CountSlice, so the positions are entered again.
    for (size_t i = 0; i < merged.size(); ++i) positionOfKey.Add(KeyOf(merged[i].Key).Hash, i);
    for (size_t s = 1; s < slices.size(); ++s) {
        for (TExtSizeEntry& part : slices[s]) {
            const TKey key = KeyOf(part.Key);
            const size_t at = positionOfKey.Find(key, merged);
            if (at == TKeyIndex::kNone) {
                // The position is the one the push_back below fills. key.Text views part.Key, so
                // the key must not be used after the move.
                positionOfKey.Add(key.Hash, merged.size());
                merged.push_back(std::move(part));
                continue;
            }
            merged[at].TotalSize = SaturatingAdd(merged[at].TotalSize, part.TotalSize);
            merged[at].FileCount += part.FileCount;
        }
    }
    return merged;
}

// RunInParts keeps the slices within the cores and eight.
size_t SlicesWanted(size_t entries, int threads) {
    // At least one slice even for an empty list, since MergeSlices reads the first; 3 entries with
    // 8 threads make 3.
    if (threads > 0) return std::clamp<size_t>(entries, 1, static_cast<size_t>(threads));
    return std::max<size_t>(entries / kEntriesPerThread, 1);
}

}  // namespace

void TExtSizes::Build(const std::vector<TMFT_RECORD*>& fileList, TSizeMeasure measure, int threads) {
    Clear();
    const size_t wanted = SlicesWanted(fileList.size(), threads);
    std::vector<std::vector<TExtSizeEntry>> counts(wanted);
    const TMFT_RECORD* const* first = fileList.data();
    const size_t slices = RunInParts(wanted, [&](size_t part, size_t parts) {
        // Neighbouring slices meet without gap or overlap: 10 entries in 3 parts give 0-3, 3-6 and
        // 6-10.
        const size_t begin = fileList.size() * part / parts;
        const size_t end = fileList.size() * (part + 1) / parts;
        CountSlice(first + begin, first + end, measure, counts[part]);
    });
    // Fewer parts may have run than were wanted; the unused vectors go.
    counts.resize(slices);
    FEntries = MergeSlices(counts);
    std::sort(FEntries.begin(), FEntries.end(), [](const TExtSizeEntry& a, const TExtSizeEntry& b) {
        const int c = CompareExtTotalDesc(a, b);
        // Keys are unique after the merge, so this tie-break leaves no order to the unstable sort.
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
    // The padding never enters FRankOfKey, so RankOf("*") is -1.
    FTop12.fill(u"*");
    FRankOfKey.clear();
}

int TExtSizes::RankOf(std::u16string_view key) const {
    // The transparent hash and comparison find a view without building a string.
    const auto it = FRankOfKey.find(key);
    return it == FRankOfKey.end() ? -1 : it->second;
}

}  // namespace dorvale
