// Arena for records and their names: records never move and are freed all at once.
// Single writer at a time (the thread filling the table); besides it, parsers may copy names
// into the store through name arenas of their own (TNameArena), until the next Clear.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "huge_pages_ahead.h"
#include "mft_record.h"

namespace dorvale {

class TRecordStore {
public:
    TRecordStore() = default;
    TRecordStore(const TRecordStore&) = delete;
    TRecordStore& operator=(const TRecordStore&) = delete;
    ~TRecordStore();

    // A zeroed record owned by the store.
    TMFT_RECORD* NewRecord();
    // A NUL-terminated copy of `len` code units owned by the store.
    char16_t* CopyName(const char16_t* name, size_t len);
    // Destroys every record and name handed out. No name arena may be in use.
    void Clear();
    // From PrepareAhead on, the next record block is made ready on a helper thread; worth its
    // spare block only while records come fast (the MFT read). StopPreparingAhead gives it back.
    void PrepareAhead() { FAhead = true; }
    void StopPreparingAhead();

    static constexpr size_t kBlockBytes = 4 * 1024 * 1024;
    static constexpr size_t kNameBlockUnits = kBlockBytes / sizeof(char16_t);

private:
    friend class TNameArena;
    static constexpr size_t kRecordsPerBlock = kBlockBytes / sizeof(TMFT_RECORD);

    // A block of `bytes` owned by the store from now on; any thread.
    char16_t* AdoptNameBlock(size_t bytes);

    struct TBlockDelete {
        size_t Bytes = kBlockBytes;
        void operator()(void* block) const;
    };
    // Raw storage; records are constructed one by one as they are handed out.
    std::vector<std::unique_ptr<TMFT_RECORD, TBlockDelete>> FRecordBlocks;
    size_t FUsedInLastBlock = kRecordsPerBlock;
    std::mutex FNameBlocksLock;  // name arenas open blocks from other threads
    std::vector<std::unique_ptr<char16_t, TBlockDelete>> FNameBlocks;
    char16_t* FNameBlock = nullptr;  // the one CopyName fills
    size_t FNameUsed = kNameBlockUnits;
    // Only records are made ready ahead: names fill blocks several times slower, and a spare
    // block for them would cost more memory than their faults cost time.
    TLargeBlockSupply FRecordSupply{kBlockBytes};
    bool FAhead = false;
};

// Names copied into a store by one thread other than its writer, in blocks of its own.
class TNameArena {
public:
    explicit TNameArena(TRecordStore& store) : FStore(store) {}
    // A NUL-terminated copy of `len` (at most 255) code units, owned by the store.
    char16_t* CopyName(const char16_t* name, size_t len);

private:
    // One huge page: every parser leaves its last block part empty.
    static constexpr size_t kBlockUnits = 2 * 1024 * 1024 / sizeof(char16_t);

    TRecordStore& FStore;
    char16_t* FBlock = nullptr;
    size_t FUsed = kBlockUnits;
};

// Gives `rec` a copy of `len` code units of `name`.
void SetRecordName(TRecordStore& store, TMFT_RECORD& rec, const char16_t* name, size_t len);

}  // namespace dorvale
