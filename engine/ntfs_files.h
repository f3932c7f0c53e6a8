// TNTFS_FILES: the scanner. Owns every record of one scan.
//
// Call order: Create (volume, image or dump) or CreateSlow (folder) ->
// ProcessMFTRecords -> CalculateDirSizes -> SortTreeSizeOrder -> read the lists.
// Threading: during ProcessMFTRecords the calling thread reads the source, a pool parses
// what it read and one worker thread enters the records into the table; other threads may only
// read the progress counts (FileCount, DirCount) and call CancelProcess. Everything
// else runs on the calling thread (SortTreeSizeOrder borrows helper threads inside).
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "keyed_list.h"
#include "mft_record.h"
#include "parsed_record.h"
#include "record_store.h"

namespace dorvale {

class TByteSource;
class TDirCalls;
class TMftRecordQuery;
enum class TFetch;
class TNTFS_ProcessThread;
class TJobPool;
struct TReadBatch;
struct TChunkPlan;

// (percent, first count, second count): each producer says what it passes.
using TNFTS_OnProgress = std::function<void(int32_t percent, int64_t a, int64_t b)>;

struct TCreateOptions {
    bool UseRecordQuery = false;  // fetch every record through the record query
};

// The identity shared by the names of a walked file that has several.
struct TWalkedLink {
    uint64_t Inode = 0;
    uint32_t LinkCount = 0;  // all its names, also those outside the walked folder
};

struct TWalkOptions {
    int Threads = 0;             // listing threads (1: the calling one alone); 0: one per core
    int MaxOpenFolders = 0;      // descriptors kept for folders whose subfolders wait; 0: from the limit
    int MaxListedAhead = 0;      // entries listed ahead of the walk before listing pauses; 0: 32768
    TDirCalls* Calls = nullptr;  // the system-call seam; null: the real calls
};

class TNTFS_FILES {
public:
    ~TNTFS_FILES();
    TNTFS_FILES(const TNTFS_FILES&) = delete;
    TNTFS_FILES& operator=(const TNTFS_FILES&) = delete;

    // A mounted NTFS volume's mount point, a block device or volume image, or an MFT dump
    // (with its trailer, or a raw copy of whole records). On failure returns null and sets
    // `error`; a file that is neither volume nor dump is such a failure.
    static std::unique_ptr<TNTFS_FILES> Create(const std::string& source, std::string& error,
                                               const TCreateOptions& options = {});
    // An NTFS volume on an already opened source. `rootName` names the root record.
    static std::unique_ptr<TNTFS_FILES> CreateVolume(std::unique_ptr<TByteSource> volume,
                                                     const std::string& source,
                                                     const std::u16string& rootName,
                                                     char16_t pathSeparator, std::string& error,
                                                     const TCreateOptions& options = {});
    static std::unique_ptr<TNTFS_FILES> CreateDump(std::unique_ptr<TByteSource> dump,
                                                   const std::string& source, std::string& error);
    static std::unique_ptr<TNTFS_FILES> CreateSlow(const std::string& rootFolder,
                                                   const TWalkOptions& options = {});

    void ProcessMFTRecords(bool IncludeNTFSSpecialFiles = true);
    void CancelProcess() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }
    void CalculateDirSizes(bool reset);
    // Puts FFileList into the order of CompareTreeSizeOrder.
    void SortTreeSizeOrder();

    // Writes a dump of the volume this scanner was created for. False with `error` on failure.
    bool SaveFileToStream(const TMFT_RECORD& mft, std::ostream& dest, std::string& error);
    const TMFT_RECORD* GetMFTRecord() const { return &FMFT; }

    static bool ValidMFTRecNo(uint64_t recno) { return recno >= 24 || recno == 5; }
    int32_t SearchDirRec(uint64_t recno) const;
    // The root folder (record 5), or null when the scan found none.
    const TMFT_RECORD* Root() const;
    int32_t FileListIndexOf(uint64_t recno) const;
    // A walked file's identity when it has several names; null otherwise and for MFT scans.
    const TWalkedLink* WalkedLink(const TMFT_RECORD& rec) const;

    // Decodes one FILE record (fixups applied in place unless `reprocess` or `fixedUp`).
    bool DecodeFileRecord(uint8_t* buffer, TMFT_RECORD& rec, uint64_t recno,
                          std::vector<TMFT_RECORD>& links, bool storeRuns, bool reprocess,
                          bool fixedUp = false);
    // The table half of DecodeFileRecord, for a record parsed elsewhere (parsed_record.h).
    bool EnterParsedRecord(const TParsedRecord& parsed, const uint8_t* buffer, TMFT_RECORD& rec,
                           uint64_t recno, std::vector<TMFT_RECORD>& links, bool storeRuns,
                           bool reprocess);
    bool AddRecord(TMFT_RECORD& rec, bool isLink);
    void EqualiseLinkSizes();
    void RemoveOrphans();
    void FreeAllRecords();
    void FreeRecordContents(TMFT_RECORD& rec);

    std::u16string GetFullPath(const TMFT_RECORD* rec) const;
    static bool IsAncestor(const TMFT_RECORD* anc, const TMFT_RECORD* rec);
    static bool FindSiblingAncestors(const TMFT_RECORD* a, const TMFT_RECORD* b,
                                     const TMFT_RECORD*& x, const TMFT_RECORD*& y);
    static int32_t CompareTreeOrder(const TMFT_RECORD* a, const TMFT_RECORD* b);
    static int32_t CompareTreeSizeOrder(const TMFT_RECORD* a, const TMFT_RECORD* b);
    static int32_t CompareSizeDesc(const TMFT_RECORD* a, const TMFT_RECORD* b);

    // Entries may be null (emptied slots).
    const std::vector<TMFT_RECORD*>& FileList() const { return FFileList; }
    const std::vector<TMFT_RECORD*>& DirList() const { return FDirList; }
    // Safe to read from another thread during a scan.
    int64_t FileCount() const { return FFileCount; }
    int64_t DirCount() const { return FDirCount; }
    int64_t DeferredCount() const { return FOOSCount; }

    const TNTFS_VOLUME_DATA_BUFFER& VolData() const { return FVolData; }
    const std::string& Source() const { return FSource; }
    bool SlowMode() const { return FSlowMode; }
    bool IsDump() const { return FMFTFile != nullptr; }
    bool UsesRecordQuery() const { return FUseReadMFTFunction; }
    char16_t PathSeparator() const { return FPathSeparator; }
    TRecordStore& Store() { return FStore; }

    TNFTS_OnProgress OnProgress;
    bool WasError = false;
    std::string ErrorMEssage;
    // The table is usable but incomplete or read with a fallback: one English sentence each,
    // such as "12 MFT records could not be read". Gathered from creation to the end of the scan.
    std::vector<std::string> Warnings;

    // Sets the error state; the message is cut to 255 characters.
    void SetError(const std::string& message);

private:
    friend class TNTFS_ProcessThread;
    friend class TFolderWalk;
    TNTFS_FILES(bool slowMode, const std::string& source);

    bool OpenVolume(std::string& error);
    void MergeMftExtensions(const uint8_t* first);
    bool ReadAndDecodeUpcase(std::string& error);
    bool UseDefaultUpcase(const std::string& why);
    void ReadMFTChunks();
    void ReadChunksInto(TNTFS_ProcessThread& worker, TReadBatch* batches, TJobPool& parsers);
    TChunkPlan PlanChunk(uint64_t next);
    void ReadHere(uint64_t next, uint64_t n, uint64_t offset, uint8_t* buffer, bool* fixedUp);
    void SettleShortReads(TReadBatch& batch, uint64_t first, uint64_t& fill, std::exception_ptr& failed);
    uint64_t FillBatch(TReadBatch& batch, uint64_t& next, uint64_t& N, TJobPool& parsers, int& chunks,
                       uint64_t& progressAt, std::exception_ptr& failed);
    TFetch FetchRecord(uint64_t n, uint8_t* buffer);
    void RereadRecords(uint64_t first, uint64_t count, size_t gotBytes, uint8_t* buffer, bool* fixedUp);
    void ReportLostRecords();
    void ProcessDeferred(std::vector<TMFT_RECORD>& links);
    void EnterDecoded(TMFT_RECORD& rec, std::vector<TMFT_RECORD>& links);
    void WalkFolders();
    void CloseSource();
    TFetch QueryFileRecord(uint64_t n, uint8_t* buffer, size_t size);
    int64_t CountFreeClusters();
    bool CopyMftToStream(const TMFT_RECORD& mft, std::ostream& dest, std::string& error);
    uint64_t ReadAttributeData(const TMFT_RECORD& rec, uint8_t* dest, uint64_t maximum,
                               std::string& failure);

    bool ReachesRoot(const TMFT_RECORD* root, TMFT_RECORD* e);
    void AddToFileList(TMFT_RECORD* rec);
    void AddToDirList(TMFT_RECORD* rec);
    TMFT_RECORD* NewEntryFrom(TMFT_RECORD& rec);
    TMFT_RECORD* MakePlaceholder(uint64_t recno);
    bool ExtendsFolder(const TMFT_RECORD& rec) const;
    bool AddFolderRecord(TMFT_RECORD& rec);
    bool AddFileRecord(TMFT_RECORD& rec, bool isLink);
    TMFT_RECORD* FindBaseEntry(uint64_t base) const;
    void AddExtensionSizesToBase(TMFT_RECORD& rec);
    void PullAttributeListSizes(TMFT_RECORD& rec, bool reprocess);
    void PushExtensionSizes(const TMFT_RECORD& rec);
    void EnterData(const TParsedAttribute& a, const uint8_t* buffer, TMFT_RECORD& rec,
                   std::vector<TMFT_RECORD>& links, bool storeRuns);
    void EnterFileName(uint64_t P, const char16_t* N, uint8_t length, TMFT_RECORD& rec,
                       std::vector<TMFT_RECORD>& links);
    TMFT_RECORD MakeLinkEntry(const TMFT_RECORD& rec, uint64_t P, const char16_t* N, uint8_t length);
    void Defer(uint64_t recno, const uint8_t* buffer);
    bool ApplyUpcaseFactor() const { return FApplyUpcaseFactor; }

    bool FSlowMode;
    std::string FSource;
    std::unique_ptr<TByteSource> FMFTFile;     // dump mode
    std::unique_ptr<TByteSource> FVolume;      // live volume or image
    std::unique_ptr<TMftRecordQuery> FRecordQuery;
    std::u16string FRootName = u"C:";
    char16_t FPathSeparator = u'\\';
    bool FApplyUpcaseFactor = false;  // only a raw MFT copy had to assume its cluster size
    TWalkOptions FWalkOptions;
    TNTFS_VOLUME_DATA_BUFFER FVolData;
    TMFT_RECORD FMFT;
    bool FUseReadMFTFunction = false;
    // Record numbers the source can hold; references at or beyond it are treated as unknown.
    uint64_t FRecordLimit = UINT64_MAX;
    uint64_t FUnreadableRecords = 0;   // records the last scan could not read
    uint64_t FMisnumberedRecords = 0;  // in-use records found where another record belongs

    TRecordStore FStore;
    std::vector<TMFT_RECORD*> FDirList;
    std::vector<TMFT_RECORD*> FFileList;
    std::vector<std::vector<uint8_t>> FOOSFileList;
    std::vector<int32_t> FFileListIndex;
    std::vector<int32_t> FDirListIndex;
    TKeyedList<TMFT_RECORD*> FExFileList;
    TKeyedList<TMFT_RECORD*> FIndexFileList;
    TKeyedList<std::vector<TMFT_RECORD*>> FBaseFileList;
    std::unordered_map<uint64_t, TWalkedLink> FWalkedLinks;  // by RecNo, only files with several names
    std::vector<TMFT_RECORD*> FScratchPath;
    TParsedRecord FDecodeScratch;  // DecodeFileRecord's, used by one thread at a time
    std::atomic<int64_t> FFileCount{0};
    std::atomic<int64_t> FDirCount{0};
    std::atomic<int64_t> FOOSCount{0};
    std::atomic<bool> FCancelled{false};
};

}  // namespace dorvale
