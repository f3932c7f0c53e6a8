// One side of a comparison: the table's live entries in tree order with their parents' places
// and hashes of their names, and the lookups the matching needs. Internal to TScanDiff.
#pragma once
#include <cstdint>
#include <vector>

#include "file_table.h"

namespace dorvale::diff {

constexpr uint32_t kNone = UINT32_MAX;

class TDiffSide {
public:
    TDiffSide(const TFileTable& table, bool foldCase) : FTable(table), FFoldCase(foldCase) {}
    // Takes the entries below the table's first root, leaving out those marked removed; may run
    // on a thread of its own, beside the other side's.
    void Read();

    size_t Size() const { return FRecords.size(); }
    const TMFT_RECORD& Record(uint32_t i) const { return *FRecords[i]; }
    uint32_t Parent(uint32_t i) const { return FParents[i]; }
    // Known once BuildIdentityIndex ran; Id 0 when the source gave none.
    const TEntryIdentity& Identity(uint32_t i) const { return FIdentities[i]; }
    // Another entry of this side has the same identity (hard links).
    bool SharesIdentity(uint32_t i) const { return FShared[i] != 0; }
    bool SameName(uint32_t i, const TDiffSide& other, uint32_t j) const;

    // The place of the one entry with this identity, or kNone (none, or several: hard links).
    uint32_t FindIdentity(const TEntryIdentity& identity) const;
    bool SameNameHash(uint32_t i, const TDiffSide& other, uint32_t j) const {
        return FNameHashes[i] == other.FNameHashes[j];
    }
    // The first entry below `parent` named as `other`'s entry `j` that `accept` takes, or kNone.
    template <typename Accept>
    uint32_t FindChild(uint32_t parent, const TDiffSide& other, uint32_t j, Accept accept) const {
        const uint64_t key = ChildKey(parent, other.FNameHashes[j]);
        for (size_t s = key & FChildMask;; s = (s + 1) & FChildMask) {
            const uint32_t i = FChildSlots[s];
            if (i == kNone) return kNone;
            if (FParents[i] == parent && FNameHashes[i] == other.FNameHashes[j] && SameName(i, other, j) && accept(i))
                return i;
        }
    }

    // Each may run on a thread of its own, beside the other side's.
    void BuildIdentityIndex();
    void BuildChildIndex();

private:
    static uint64_t ChildKey(uint32_t parent, uint64_t nameHash) {
        return (nameHash ^ (uint64_t{parent} * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL >> 16;
    }
    void HashNames();

    const TFileTable& FTable;
    bool FFoldCase;
    std::vector<const TMFT_RECORD*> FRecords;
    std::vector<uint32_t> FParents;
    std::vector<uint64_t> FNameHashes;
    struct TIdentitySlot {
        uint32_t Place = kNone;  // kNone: empty
        uint32_t Check = 0;      // more bits of the identity's hash: most probes need no record
    };
    std::vector<TEntryIdentity> FIdentities;
    std::vector<TIdentitySlot> FIdentitySlots;  // open addressing
    std::vector<uint8_t> FShared;
    size_t FIdentityMask = 0;
    std::vector<uint32_t> FChildSlots;
    size_t FChildMask = 0;
};

}  // namespace dorvale::diff
