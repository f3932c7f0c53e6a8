/*
 * Flattens one side of a comparison into arrays indexed by place, with the root at place 0 and
 * each parent before its children. Read fills the records, parents and name hashes, which the two
 * open-addressing indexes then build on: one finds an entry by identity, the other by parent and
 * name. TDiffMatch may build both indexes of a side at once, so neither may write what the other
 * reads.
 */
#include "diff_side.h"

#include "parallel_ranges.h"
#include "upcase.h"

namespace dorvale::diff {

namespace {

char16_t Fold(char16_t c, bool foldCase) { return foldCase ? static_cast<char16_t>(UpcaseTable[c]) : c; }

// A power of two, so that a mask can replace the modulo, and at least twice n, so that a probe
// always meets an empty slot: 10 entries get 32 slots.
size_t SlotsFor(size_t n) {
    size_t slots = 16;
    while (slots < n * 2) slots <<= 1;
    return slots;
}

uint64_t MixIdentity(const TEntryIdentity& identity) {
    uint64_t h = identity.Id ^ identity.Device * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBULL;
    return h ^ (h >> 29);
}

}  // namespace

// Relies on tree order: a folder must come before its contents, with the whole subtree together,
// because a folder popped from the stack is not found again.
void TDiffSide::Read() {
    const TFileTable& table = FTable;
    std::vector<uint32_t> open;  // the folders that lead to the entry in hand
    const TMFT_RECORD* root = nullptr;
    FRecords.reserve(table.FileList().size());
    FParents.reserve(table.FileList().size());
    for (const TMFT_RECORD* r : table.FileList()) {
        if (!r || r->Deleted) continue;
        if (!r->ParentMFTRec) {
            if (root) continue;
            root = r;
            open.push_back(0);
            FRecords.push_back(r);
            FParents.push_back(kNone);
            continue;
        }
        while (!open.empty() && FRecords[open.back()] != r->ParentMFTRec) open.pop_back();
        if (open.empty()) continue;
        const auto place = static_cast<uint32_t>(FRecords.size());
        FRecords.push_back(r);
        FParents.push_back(open.back());
        if (r->IsFolder()) open.push_back(place);
    }
    HashNames();
}

void TDiffSide::HashNames() {
    FNameHashes.resize(FRecords.size());
    RunInParts(8, [&](size_t part, size_t parts) {
        const size_t n = FRecords.size();
        // The parts' ranges meet without gap or overlap, and each part writes only its own
        // elements, so no lock is needed.
        for (size_t i = n * part / parts; i < n * (part + 1) / parts; ++i) {
            const TMFT_RECORD& r = *FRecords[i];
            // FNV-1a taken over folded UTF-16 units instead of bytes; hashes of two sides compare
            // only if both fold alike.
            uint64_t h = 0xCBF29CE484222325ULL;
            for (uint8_t k = 0; k < r.FilenameLen; ++k) h = (h ^ Fold(r.Filename[k], FFoldCase)) * 0x100000001B3ULL;
            FNameHashes[i] = h;
        }
    });
}

bool TDiffSide::SameName(uint32_t i, const TDiffSide& other, uint32_t j) const {
    const TMFT_RECORD& a = *FRecords[i];
    const TMFT_RECORD& b = *other.FRecords[j];
    if (a.FilenameLen != b.FilenameLen) return false;
    for (uint8_t k = 0; k < a.FilenameLen; ++k)
        if (Fold(a.Filename[k], FFoldCase) != Fold(b.Filename[k], FFoldCase)) return false;
    return true;
}

void TDiffSide::BuildIdentityIndex() {
    FIdentities.resize(FRecords.size());
    for (size_t i = 0; i < FRecords.size(); ++i) FIdentities[i] = FTable.IdentityOf(*FRecords[i]);
    FIdentitySlots.assign(SlotsFor(FRecords.size()), TIdentitySlot{});
    FShared.assign(FRecords.size(), 0);
    FIdentityMask = FIdentitySlots.size() - 1;
    for (uint32_t i = 1; i < FRecords.size(); ++i) {
        const TEntryIdentity& id = FIdentities[i];
        // An Id of 0 means no identity; indexing such entries would make them all look like one
        // file.
        if (id.Id == 0) continue;
        const uint64_t mixed = MixIdentity(id);
        const auto check = static_cast<uint32_t>(mixed >> 32);
        for (size_t s = mixed & FIdentityMask;; s = (s + 1) & FIdentityMask) {
            TIdentitySlot& slot = FIdentitySlots[s];
            if (slot.Place == kNone) {
                slot = {i, check};
                break;
            }
            // The check half is compared first to spare most reads of the full identity. A
            // repeated identity keeps its first slot and marks both places as shared.
            if (slot.Check == check && FIdentities[slot.Place] == id) {
                FShared[slot.Place] = 1;
                FShared[i] = 1;
                break;
            }
        }
    }
}

uint32_t TDiffSide::FindIdentity(const TEntryIdentity& identity) const {
    if (identity.Id == 0 || FIdentitySlots.empty()) return kNone;
    const uint64_t mixed = MixIdentity(identity);
    const auto check = static_cast<uint32_t>(mixed >> 32);
    for (size_t s = mixed & FIdentityMask;; s = (s + 1) & FIdentityMask) {
        const TIdentitySlot& slot = FIdentitySlots[s];
        if (slot.Place == kNone) return kNone;
        // A shared identity, as hard links have, cannot name one entry, so it counts as not found.
        if (slot.Check == check && FIdentities[slot.Place] == identity) return FShared[slot.Place] ? kNone : slot.Place;
    }
}

void TDiffSide::BuildChildIndex() {
    FChildSlots.assign(SlotsFor(FRecords.size()), kNone);
    FChildMask = FChildSlots.size() - 1;
    for (uint32_t i = 1; i < FRecords.size(); ++i) {
        // Entries with equal keys each get a slot, in tree order along the probe, so a lookup can
        // pass over one already paired.
        size_t s = ChildKey(FParents[i], FNameHashes[i]) & FChildMask;
        while (FChildSlots[s] != kNone) s = (s + 1) & FChildMask;
        FChildSlots[s] = i;
    }
}

}  // namespace dorvale::diff
