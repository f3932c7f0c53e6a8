// TRecordDecoder: turns parsed FILE records into table records and enters them. It is the
// MFT scan's writer of the table: one thread at a time (the decoding worker during the
// read, then the scanner's thread for the deferred records) uses it.
// Extension records met before their base are kept, whole, for a second pass (Deferred).
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "file_table.h"
#include "mft_record.h"
#include "parsed_record.h"

namespace dorvale {

class TRecordDecoder {
public:
    // The geometry is read on every record, so it may be set after construction.
    TRecordDecoder(TFileTable& table, const TNTFS_VOLUME_DATA_BUFFER& geometry)
        : FTable(&table), FGeometry(geometry) {}
    TRecordDecoder(const TRecordDecoder&) = delete;
    TRecordDecoder& operator=(const TRecordDecoder&) = delete;
    // Enters records into `table` from now on; nothing may be deferred.
    void UseTable(TFileTable& table) { FTable = &table; }

    // Decodes one FILE record (fixups applied in place unless `reprocess` or `fixedUp`).
    bool Decode(uint8_t* buffer, TMFT_RECORD& rec, uint64_t recno, std::vector<TMFT_RECORD>& links,
                bool storeRuns, bool reprocess, bool fixedUp = false);
    // The table half of Decode, for a record parsed elsewhere.
    bool EnterParsedRecord(const TParsedRecord& parsed, const uint8_t* buffer, TMFT_RECORD& rec,
                           uint64_t recno, std::vector<TMFT_RECORD>& links, bool storeRuns,
                           bool reprocess);
    // Adds a decoded record and its hard-link entries to the table.
    void EnterDecoded(TMFT_RECORD& rec, std::vector<TMFT_RECORD>& links);

    uint32_t RecordSize() const { return FGeometry.BytesPerFileRecordSegment; }
    // Each deferred record: its number (8 bytes) and then its bytes. Taking them empties the list.
    std::vector<std::vector<uint8_t>> TakeDeferred();
    // Safe to read from another thread while records are entered.
    int64_t DeferredCount() const { return FDeferredCount; }
    void ClearDeferred();

private:
    void AddExtensionSizesToBase(TMFT_RECORD& rec);
    void PullAttributeListSizes(TMFT_RECORD& rec, bool reprocess);
    void PushExtensionSizes(const TMFT_RECORD& rec);
    void EnterData(const TParsedAttribute& a, const uint8_t* buffer, TMFT_RECORD& rec,
                   std::vector<TMFT_RECORD>& links, bool storeRuns);
    void Name(TMFT_RECORD& rec, const char16_t* name, uint8_t length, char16_t* stored);
    void EnterFileName(uint64_t P, const char16_t* N, uint8_t length, char16_t* stored, TMFT_RECORD& rec,
                       std::vector<TMFT_RECORD>& links);
    TMFT_RECORD MakeLinkEntry(const TMFT_RECORD& rec, uint64_t P, const char16_t* N, uint8_t length,
                              char16_t* stored);
    void Defer(uint64_t recno, const uint8_t* buffer);

    TFileTable* FTable;
    const TNTFS_VOLUME_DATA_BUFFER& FGeometry;
    std::vector<std::vector<uint8_t>> FDeferred;
    std::atomic<int64_t> FDeferredCount{0};
    TParsedRecord FScratch;  // Decode's
};

}  // namespace dorvale
