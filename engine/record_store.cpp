/*
 * Hands out records and names from large blocks by advancing a position in the current one, so
 * pointers stay valid until Clear frees the blocks. A position equal to the capacity means no room
 * and is also the starting state, so the first request opens a block. Each TNameArena fills its
 * own blocks without a lock and meets other threads only in AdoptNameBlock, which guards the
 * shared list.
 */
#include "record_store.h"

#include "huge_pages.h"

#include <cstring>
#include <new>

namespace dorvale {

TRecordStore::~TRecordStore() { Clear(); }

void TRecordStore::TBlockDelete::operator()(void* block) const { FreeLargeBlock(block, Bytes); }

namespace {
void* NewBlock(size_t bytes) {
    void* block = AllocateLargeBlock(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void* NewBlock(TLargeBlockSupply& supply) {
    void* block = supply.Take();
    if (!block) throw std::bad_alloc();
    return block;
}
}  // namespace

TMFT_RECORD* TRecordStore::NewRecord() {
    if (FUsedInLastBlock == kRecordsPerBlock) {
        FRecordBlocks.emplace_back(
            static_cast<TMFT_RECORD*>(FAhead ? NewBlock(FRecordSupply) : NewBlock(kBlockBytes)));
        // Reset only after the block is in the list: if allocation throws, the store still counts
        // as full and the next call tries again.
        FUsedInLastBlock = 0;
    }
    return new (FRecordBlocks.back().get() + FUsedInLastBlock++) TMFT_RECORD();
}

char16_t* TRecordStore::AdoptNameBlock(size_t bytes) {
    // Owned before the push, so a throwing push_back still frees the block.
    std::unique_ptr<char16_t, TBlockDelete> block(static_cast<char16_t*>(NewBlock(bytes)), TBlockDelete{bytes});
    std::lock_guard<std::mutex> hold(FNameBlocksLock);
    FNameBlocks.push_back(std::move(block));
    return FNameBlocks.back().get();
}

char16_t* TRecordStore::CopyName(const char16_t* name, size_t len) {
    const size_t units = len + 1;
    char16_t* dest;
    // An oversized name gets a block to itself, and the current block keeps filling afterwards.
    if (units > kNameBlockUnits) {
        dest = AdoptNameBlock(units * sizeof(char16_t));
    } else {
        if (units > kNameBlockUnits - FNameUsed) {
            FNameBlock = AdoptNameBlock(kBlockBytes);
            FNameUsed = 0;
        }
        dest = FNameBlock + FNameUsed;
        FNameUsed += units;
    }
    std::memcpy(dest, name, len * sizeof(char16_t));
    dest[len] = 0;
    return dest;
}

char16_t* TNameArena::CopyName(const char16_t* name, size_t len) {
    // With at most 255 units plus the terminator, a name always fits an empty block, so no
    // oversized case is needed.
    if (len + 1 > kBlockUnits - FUsed) {
        FBlock = FStore.AdoptNameBlock(kBlockUnits * sizeof(char16_t));
        FUsed = 0;
    }
    char16_t* dest = FBlock + FUsed;
    FUsed += len + 1;
    std::memcpy(dest, name, len * sizeof(char16_t));
    dest[len] = 0;
    return dest;
}

void TRecordStore::Clear() {
    for (size_t b = 0; b < FRecordBlocks.size(); ++b) {
        // Only the last block can be partly filled; slots beyond its count were never constructed
        // and must not be destroyed.
        const size_t used = b + 1 == FRecordBlocks.size() ? FUsedInLastBlock : kRecordsPerBlock;
        for (size_t i = 0; i < used; ++i) FRecordBlocks[b].get()[i].~TMFT_RECORD();
    }
    FRecordBlocks.clear();
    FNameBlocks.clear();
    FNameBlock = nullptr;
    FUsedInLastBlock = kRecordsPerBlock;
    FNameUsed = kNameBlockUnits;
}

void TRecordStore::StopPreparingAhead() {
    FAhead = false;
    FRecordSupply.DropReady();
}

void SetRecordName(TRecordStore& store, TMFT_RECORD& rec, const char16_t* name, size_t len) {
    // The length must fit the uint8_t below: 300 units are cut to 255, where a bare cast would
    // give 44.
    if (len > 255) len = 255;
    rec.Filename = store.CopyName(name, len);
    rec.FilenameLen = static_cast<uint8_t>(len);
}

}  // namespace dorvale
