#include "record_store.h"

#include <cstring>

namespace dorvale {

TRecordStore::~TRecordStore() = default;

TMFT_RECORD* TRecordStore::NewRecord() {
    if (FUsedInLastBlock == kRecordsPerBlock) {
        FRecordBlocks.push_back(std::make_unique<TMFT_RECORD[]>(kRecordsPerBlock));
        FUsedInLastBlock = 0;
    }
    return &FRecordBlocks.back()[FUsedInLastBlock++];
}

char16_t* TRecordStore::CopyName(const char16_t* name, size_t len) {
    const size_t units = len + 1;
    char16_t* dest;
    if (units > kNameBlockUnits) {
        // Oversized: a block of its own, placed before the block being filled.
        auto own = std::make_unique<char16_t[]>(units);
        dest = own.get();
        FNameBlocks.insert(FNameBlocks.empty() ? FNameBlocks.end() : FNameBlocks.end() - 1,
                           std::move(own));
    } else {
        if (units > kNameBlockUnits - FNameUsed) {
            FNameBlocks.push_back(std::make_unique<char16_t[]>(kNameBlockUnits));
            FNameUsed = 0;
        }
        dest = FNameBlocks.back().get() + FNameUsed;
        FNameUsed += units;
    }
    std::memcpy(dest, name, len * sizeof(char16_t));
    dest[len] = 0;
    return dest;
}

void TRecordStore::Clear() {
    FRecordBlocks.clear();
    FNameBlocks.clear();
    FUsedInLastBlock = kRecordsPerBlock;
    FNameUsed = kNameBlockUnits;
}

void SetRecordName(TRecordStore& store, TMFT_RECORD& rec, const char16_t* name, size_t len) {
    if (len > 255) len = 255;
    rec.Filename = store.CopyName(name, len);
    rec.FilenameLen = static_cast<uint8_t>(len);
}

}  // namespace dorvale
