// TNTFS_FILES: the scanner. Owns one scan's table (file_table.h) and either reads an NTFS
// volume or dump itself or, as a facade, lets another scan source fill the table
// (scan_source.h; FromSource).
//
// Call order: Create (volume, image, dump, ncdu export or snapshot), CreateSlow (folder) or
// FromSource -> ProcessMFTRecords -> CalculateDirSizes -> SortTreeSizeOrder -> read the lists.
// Threading: during ProcessMFTRecords the calling thread reads the source, a pool parses
// what it read and one worker thread enters the records into the table through the record
// decoder; other threads may only read the progress counts (FileCount, DirCount) and call
// CancelProcess. Everything else runs on the calling thread (SortTreeSizeOrder borrows
// helper threads inside).
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "file_table.h"
#include "mft_record.h"
#include "parsed_record.h"
#include "record_decoder.h"
#include "record_store.h"
#include "scan_source.h"

namespace dorvale {

class TByteSource;
class TDirCalls;
class TMftRecordQuery;
enum class TFetch;
class TChunkRing;
struct TChunkSlot;
struct TChunkPlan;
struct TProgressPoint;

using TNFTS_OnProgress = TScanProgress;

struct TCreateOptions {
    bool UseRecordQuery = false;  // fetch every record through the record query
};

struct TWalkOptions {
    int Threads = 0;             // listing threads (1: the calling one alone); 0: one per core
    int MaxOpenFolders = 0;      // descriptors kept for folders whose subfolders wait; 0: from the limit
    int MaxListedAhead = 0;      // entries listed ahead of the walk before listing pauses; 0: 32768
    TDirCalls* Calls = nullptr;  // the system-call seam; null: the real calls
    TFolderExclusion Exclude;    // empty: every folder is entered
};

class TNTFS_FILES {
public:
    ~TNTFS_FILES();
    TNTFS_FILES(const TNTFS_FILES&) = delete;
    TNTFS_FILES& operator=(const TNTFS_FILES&) = delete;

    // A mounted NTFS volume's mount point, a block device or volume image, an MFT dump (with
    // its trailer, or a raw copy of whole records), an ncdu export or a snapshot: whatever
    // OpenScanSource opens for a target not to be walked. On failure returns null and sets
    // `error`.
    static std::unique_ptr<TNTFS_FILES> Create(const std::string& source, std::string& error,
                                               const TCreateOptions& options = {});
    // The scanner of a volume or dump source itself; for any other source a scanner whose
    // reading is the source's.
    static std::unique_ptr<TNTFS_FILES> FromSource(std::unique_ptr<TScanSource> source);
    // An NTFS volume on an already opened source. `rootName` names the root record.
    static std::unique_ptr<TNTFS_FILES> CreateVolume(std::unique_ptr<TByteSource> volume,
                                                     const std::string& source,
                                                     const std::u16string& rootName,
                                                     char16_t pathSeparator, std::string& error,
                                                     const TCreateOptions& options = {});
    static std::unique_ptr<TNTFS_FILES> CreateDump(std::unique_ptr<TByteSource> dump,
                                                   const std::string& source, std::string& error);
    // An ncdu JSON export (ncdu -o, gdu -o); its errors arrive with ProcessMFTRecords.
    static std::unique_ptr<TNTFS_FILES> CreateNcdu(std::unique_ptr<TByteSource> file, const std::string& source);
    static std::unique_ptr<TNTFS_FILES> CreateSlow(const std::string& rootFolder,
                                                   const TWalkOptions& options = {});

    void ProcessMFTRecords(bool IncludeNTFSSpecialFiles = true);
    void CancelProcess() { FCancelled = true; }
    bool Cancelled() const { return FCancelled || (FSharedCancel && *FSharedCancel); }
    // Totals too large for their fields stop at the largest value, with a warning.
    void CalculateDirSizes(bool reset);
    // Puts FFileList into the order of CompareTreeSizeOrder.
    void SortTreeSizeOrder() { FTable->SortTreeSizeOrder(); }

    // Writes a dump of the volume this scanner was created for. False with `error` on failure.
    bool SaveFileToStream(const TMFT_RECORD& mft, std::ostream& dest, std::string& error);
    const TMFT_RECORD* GetMFTRecord() const { return &FMFT; }

    static bool ValidMFTRecNo(uint64_t recno) { return TFileTable::ValidMFTRecNo(recno); }
    int32_t SearchDirRec(uint64_t recno) const { return FTable->SearchDirRec(recno); }
    // The root folder (record 5), or null when the scan found none.
    const TMFT_RECORD* Root() const { return FTable->Root(); }
    int32_t FileListIndexOf(uint64_t recno) const { return FTable->FileListIndexOf(recno); }
    // A walked file's identity when it has several names; null otherwise and for MFT scans.
    const TWalkedLink* WalkedLink(const TMFT_RECORD& rec) const { return FTable->WalkedLink(rec); }

    // Decodes one FILE record (fixups applied in place unless `reprocess` or `fixedUp`).
    bool DecodeFileRecord(uint8_t* buffer, TMFT_RECORD& rec, uint64_t recno,
                          std::vector<TMFT_RECORD>& links, bool storeRuns, bool reprocess,
                          bool fixedUp = false) {
        return FDecoder.Decode(buffer, rec, recno, links, storeRuns, reprocess, fixedUp);
    }
    // The table half of DecodeFileRecord, for a record parsed elsewhere (parsed_record.h).
    bool EnterParsedRecord(const TParsedRecord& parsed, const uint8_t* buffer, TMFT_RECORD& rec,
                           uint64_t recno, std::vector<TMFT_RECORD>& links, bool storeRuns,
                           bool reprocess) {
        return FDecoder.EnterParsedRecord(parsed, buffer, rec, recno, links, storeRuns, reprocess);
    }
    bool AddRecord(TMFT_RECORD& rec, bool isLink) { return FTable->AddRecord(rec, isLink); }
    void EqualiseLinkSizes() { FTable->EqualiseLinkSizes(); }
    // Entries no sound parent chain leads to leave the table, with a warning.
    void RemoveOrphans();
    void FreeAllRecords() {
        FTable->Clear();
        FDecoder.ClearDeferred();
    }
    void FreeRecordContents(TMFT_RECORD& rec) { TFileTable::FreeRecordContents(rec); }

    std::u16string GetFullPath(const TMFT_RECORD* rec) const;
    static bool IsAncestor(const TMFT_RECORD* anc, const TMFT_RECORD* rec);
    static bool FindSiblingAncestors(const TMFT_RECORD* a, const TMFT_RECORD* b,
                                     const TMFT_RECORD*& x, const TMFT_RECORD*& y);
    static int32_t CompareTreeOrder(const TMFT_RECORD* a, const TMFT_RECORD* b);
    static int32_t CompareTreeSizeOrder(const TMFT_RECORD* a, const TMFT_RECORD* b);
    static int32_t CompareSizeDesc(const TMFT_RECORD* a, const TMFT_RECORD* b);

    // Entries may be null (emptied slots).
    const std::vector<TMFT_RECORD*>& FileList() const { return FTable->FileList(); }
    const std::vector<TMFT_RECORD*>& DirList() const { return FTable->DirList(); }
    // Safe to read from another thread during a scan.
    int64_t FileCount() const { return FTable->FileCount(); }
    int64_t DirCount() const { return FTable->DirCount(); }
    int64_t DeferredCount() const { return FDecoder.DeferredCount(); }
    // Marking removed entries and recounting after the scan goes through the table itself.
    TFileTable& Table() { return *FTable; }
    const TFileTable& Table() const { return *FTable; }

    const TNTFS_VOLUME_DATA_BUFFER& VolData() const { return FVolData; }
    const std::string& Source() const { return FSource; }
    const TScanTraits& Traits() const { return FScanSource ? FScanSource->Traits() : FTraits; }
    bool SlowMode() const { return Traits().Walked; }
    bool IsDump() const { return FMFTFile != nullptr; }
    bool UsesRecordQuery() const { return FUseReadMFTFunction; }
    char16_t PathSeparator() const { return Traits().Separator; }
    TRecordStore& Store() { return FTable->Store(); }

    TNFTS_OnProgress OnProgress;
    bool WasError = false;
    std::string ErrorMEssage;
    // The table is usable but incomplete or read with a fallback: one English sentence each,
    // such as "12 MFT records could not be read". Gathered from creation to the end of the scan.
    std::vector<std::string> Warnings;

    // Sets the error state; the message is cut to 255 characters.
    void SetError(const std::string& message);

private:
    friend class TMftSource;

    explicit TNTFS_FILES(const std::string& source);

    // Reads the volume or dump into `table` instead of the scanner's own, reporting to `job`.
    void ReadInto(TFileTable& table, TScanJob& job);
    void UseTable(TFileTable& table);

    bool OpenVolume(std::string& error);
    void MergeMftExtensions(const uint8_t* first);
    bool ReadAndDecodeUpcase(std::string& error);
    bool UseDefaultUpcase(const std::string& why);
    void ReadMFTChunks();
    void PlanChunks(TChunkRing& ring, bool parsersParse, bool parsersRead);
    TChunkPlan PlanChunk(uint64_t next);
    void FillSlot(TChunkSlot& slot, uint64_t next, uint64_t N, bool parsersRead);
    void ReadHere(uint64_t next, uint64_t n, uint64_t offset, uint8_t* buffer, bool* fixedUp);
    bool SettleShortReads(TChunkRing& ring);
    void ReportEntered(TChunkRing& ring, std::deque<TProgressPoint>& due, uint64_t N);
    TFetch FetchRecord(uint64_t n, uint8_t* buffer);
    bool RereadDumpRecord(uint64_t n, uint8_t* buffer);
    uint64_t RereadRecords(uint64_t first, uint64_t count, size_t gotBytes, uint8_t* buffer, bool* fixedUp);
    void ReportLostRecords();
    void ProcessDeferred(std::vector<TMFT_RECORD>& links);
    void ReadThroughSource();
    void CloseSource();
    TFetch QueryFileRecord(uint64_t n, uint8_t* buffer, size_t size);
    int64_t CountFreeClusters();
    bool CopyMftToStream(const TMFT_RECORD& mft, std::ostream& dest, std::string& error);
    uint64_t ReadAttributeData(const TMFT_RECORD& rec, uint8_t* dest, uint64_t maximum,
                               std::string& failure);

    std::string FSource;
    std::unique_ptr<TScanSource> FScanSource;  // the facade's source; null when reading NTFS here
    std::unique_ptr<TByteSource> FMFTFile;     // dump mode
    std::unique_ptr<TByteSource> FVolume;      // live volume or image
    std::unique_ptr<TMftRecordQuery> FRecordQuery;
    // ApplyUpcaseFactor: only a raw MFT copy had to assume its cluster size.
    TScanTraits FTraits{u'\\', u"C:"};
    TNTFS_VOLUME_DATA_BUFFER FVolData;
    TMFT_RECORD FMFT;
    bool FUseReadMFTFunction = false;
    uint64_t FUnreadableRecords = 0;   // records the last scan could not read
    std::string FFirstReadFailure;     // a dump's first failed read: the reason and the byte
    uint64_t FMisnumberedRecords = 0;  // in-use records found where another record belongs

    TFileTable FOwnTable;
    TFileTable* FTable = &FOwnTable;  // another only while ReadInto runs
    TRecordDecoder FDecoder{FOwnTable, FVolData};
    std::atomic<bool> FCancelled{false};
    const std::atomic<bool>* FSharedCancel = nullptr;  // the job's, while ReadInto runs
};

}  // namespace dorvale
