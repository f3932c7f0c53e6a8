// Arena for records and their names: records never move and are freed all at once.
// Single writer at a time (the thread filling the table).
#pragma once
#include <cstddef>
#include <memory>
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
    // Destroys every record and name handed out.
    void Clear();
    // From PrepareAhead on, the next record block is made ready on a helper thread; worth its
    // spare block only while records come fast (the MFT read). StopPreparingAhead gives it back.
    void PrepareAhead() { FAhead = true; }
    void StopPreparingAhead();

private:
    static constexpr size_t kBlockBytes = 4 * 1024 * 1024;
    static constexpr size_t kRecordsPerBlock = kBlockBytes / sizeof(TMFT_RECORD);
    static constexpr size_t kNameBlockUnits = kBlockBytes / sizeof(char16_t);

    struct TBlockDelete {
        size_t Bytes = kBlockBytes;
        void operator()(void* block) const;
    };
    // Raw storage; records are constructed one by one as they are handed out.
    std::vector<std::unique_ptr<TMFT_RECORD, TBlockDelete>> FRecordBlocks;
    size_t FUsedInLastBlock = kRecordsPerBlock;
    std::vector<std::unique_ptr<char16_t, TBlockDelete>> FNameBlocks;
    size_t FNameUsed = kNameBlockUnits;
    // Only records are made ready ahead: names fill blocks several times slower, and a spare
    // block for them would cost more memory than their faults cost time.
    TLargeBlockSupply FRecordSupply{kBlockBytes};
    bool FAhead = false;
};

// Gives `rec` a copy of `len` code units of `name`.
void SetRecordName(TRecordStore& store, TMFT_RECORD& rec, const char16_t* name, size_t len);

}  // namespace dorvale
