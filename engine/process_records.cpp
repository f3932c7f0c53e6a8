// ProcessMFTRecords: reading chunks on the calling thread, decoding on one worker,
// then the deferred pass, orphan removal and closing the source.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "../platform/byte_source.h"
#include "exception_text.h"
#include "le_bytes.h"
#include "mft_mapping.h"
#include "mft_record_query.h"
#include "ntfs_files.h"
#include "process_thread.h"

namespace dorvale {

namespace {

constexpr uint64_t kChunkRecords = 512;
constexpr int kChunksPerProgress = 10;
constexpr size_t kPageSize = 4096;

// Page-aligned: the kernel copies page-cache data into aligned buffers several times faster.
class TChunkBuffer {
public:
    explicit TChunkBuffer(size_t size)
        : FData(static_cast<uint8_t*>(std::aligned_alloc(kPageSize, RoundUp(size)))) {
        if (!FData) throw std::bad_alloc();
    }
    ~TChunkBuffer() { std::free(FData); }
    TChunkBuffer(const TChunkBuffer&) = delete;
    TChunkBuffer& operator=(const TChunkBuffer&) = delete;
    uint8_t* data() { return FData; }

private:
    static size_t RoundUp(size_t size) { return (size + kPageSize - 1) / kPageSize * kPageSize; }
    uint8_t* FData;
};

std::string RecordCountText(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " MFT record" : " MFT records");
}

}  // namespace

void TNTFS_FILES::EnterDecoded(TMFT_RECORD& rec, std::vector<TMFT_RECORD>& links) {
    if (!AddRecord(rec, false)) FreeRecordContents(rec);
    for (TMFT_RECORD& link : links)
        if (!AddRecord(link, true)) FreeRecordContents(link);
    links.clear();
}

void TNTFS_FILES::ProcessMFTRecords(bool /*IncludeNTFSSpecialFiles*/) {
    FreeAllRecords();
    WasError = false;
    ErrorMEssage.clear();
    if (FSlowMode) {
        WalkFolders();
        FStore.ReleaseSpare();
        return;
    }
    FUnreadableRecords = 0;
    FMisnumberedRecords = 0;
    ReadMFTChunks();
    try {
        std::vector<TMFT_RECORD> links;
        ProcessDeferred(links);
        EqualiseLinkSizes();
        RemoveOrphans();
    } catch (const std::exception& e) {
        if (!WasError) SetError(ExceptionText(e));
    }
    FStore.ReleaseSpare();
    ReportLostRecords();
    CloseSource();
}

void TNTFS_FILES::ReportLostRecords() {
    if (FRecordQuery && FRecordQuery->MapIncomplete())
        Warnings.push_back("Part of the MFT's own attribute list or extension records could not be read");
    if (FUnreadableRecords > 0)
        Warnings.push_back(RecordCountText(FUnreadableRecords) + " could not be read");
    if (FMisnumberedRecords > 0)
        Warnings.push_back(RecordCountText(FMisnumberedRecords) +
                           (FMisnumberedRecords == 1 ? " was" : " were") +
                           " left out: the header names another record number");
}

TFetch TNTFS_FILES::FetchRecord(uint64_t n, uint8_t* buffer) {
    const size_t R = FVolData.BytesPerFileRecordSegment;
    TFetch got = TFetch::Unreadable;
    if (FRecordQuery)
        got = FRecordQuery->Fetch(n, buffer);
    else
        std::memset(buffer, 0, R);
    if (got == TFetch::Unreadable) ++FUnreadableRecords;
    return got;
}

// A failed read takes the rest of its chunk with it; record by record, only the records that
// really cannot be read are lost.
void TNTFS_FILES::RereadRecords(uint64_t first, uint64_t count, size_t gotBytes, uint8_t* buffer,
                                bool* fixedUp) {
    const size_t R = FVolData.BytesPerFileRecordSegment;
    for (uint64_t i = gotBytes / R; i < count; ++i)
        fixedUp[i] = FetchRecord(first + i, buffer + i * R) == TFetch::InUse;
}

// An in-use record whose header names another number was read from the wrong place.
void TNTFS_FILES::CheckRecordNumber(const uint8_t* record, uint64_t n, TParsedRecord& parsed) {
    if (!parsed.IsFile || (parsed.Flags & kRecInUse) == 0 || ReadU16(record + 0x04) < 0x30) return;
    if (ReadU32(record + 0x2C) == static_cast<uint32_t>(n)) return;
    parsed.IsFile = false;
    ++FMisnumberedRecords;
}

void TNTFS_FILES::ReadMFTChunks() {
    try {
        const uint32_t R = FVolData.BytesPerFileRecordSegment;
        TChunkBuffer buffers[2] = {TChunkBuffer(kChunkRecords * R), TChunkBuffer(kChunkRecords * R)};
        // Parsing happens here, on the reading thread, so the worker only enters records.
        std::vector<TParsedRecord> parsed[2] = {std::vector<TParsedRecord>(kChunkRecords),
                                                std::vector<TParsedRecord>(kChunkRecords)};
        std::optional<TNTFS_ProcessThread> worker;
        try {
            worker.emplace(*this);
        } catch (const std::system_error& e) {
            SetError(std::string("Could not start the decoding thread: ") + e.what());
            return;
        }
        uint8_t* const data[2] = {buffers[0].data(), buffers[1].data()};
        ReadChunksInto(*worker, data, parsed);
    } catch (const std::exception& e) {
        if (!WasError) SetError(ExceptionText(e));
    }
}

void TNTFS_FILES::ReadChunksInto(TNTFS_ProcessThread& worker, uint8_t* const* buffers,
                                 std::vector<TParsedRecord>* parsed) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    const uint32_t C = FVolData.BytesPerCluster;
    uint64_t N = static_cast<uint64_t>(FVolData.MftValidDataLength) / R;
    int current = 0;
    uint64_t next = 0;
    bool fixedUp[kChunkRecords];
    if (FVolume && !FUseReadMFTFunction && !RecordToVolumeOffset(FMFT.DataRuns(), 0, R, C))
        FUseReadMFTFunction = true;
    if (OnProgress) OnProgress(0, 0, 0);
    try {
        // Sized from what the source can hold, not from what its header claims.
        const uint64_t sourceSize = FMFTFile ? FMFTFile->Size() : FVolume->Size();
        const uint64_t expected = std::min(N, sourceSize / R);
        FRecordLimit = expected;
        FFileList.reserve(expected);
        FFileListIndex.assign(expected, 0);
        FDirListIndex.assign(expected, 0);
        int chunks = 0;
        while (next < N) {
            uint8_t* buffer = buffers[current];
            uint64_t count = 0;
            uint64_t offset = 0;
            if (FMFTFile) {
                const uint64_t inFile = FMFTFile->Size() / R;
                // A file that ends before the announced records is a truncated dump.
                if (inFile <= next) throw std::runtime_error("Did not read correct number of bytes");
                count = inFile - next;
                offset = next * R;
            } else if (!FUseReadMFTFunction) {
                const auto at = RecordToVolumeOffset(FMFT.DataRuns(), next, R, C);
                if (at) {
                    count = at->Left;
                    offset = at->VolumeOffset;
                } else {
                    FUseReadMFTFunction = true;
                }
            }
            uint64_t n = 1;
            if (FVolume && (FUseReadMFTFunction || count < 1)) {
                fixedUp[0] = FetchRecord(next, buffer) == TFetch::InUse;
            } else {
                n = std::min(count, kChunkRecords);
                std::fill_n(fixedUp, n, false);
                TByteSource& source = FMFTFile ? *FMFTFile : *FVolume;
                const size_t want = static_cast<size_t>(n * R);
                const size_t got = source.ReadFully(buffer, want, offset);
                if (got != want) {
                    if (FMFTFile) throw std::runtime_error("Did not read correct number of bytes");
                    RereadRecords(next, n, got, buffer, fixedUp);
                }
            }
            if (worker.WasError()) throw std::runtime_error(worker.ErrorMessage());
            for (uint64_t i = 0; i < n; ++i) {
                ParseRecord(buffer + i * R, R, fixedUp[i], parsed[current][i]);
                CheckRecordNumber(buffer + i * R, next + i, parsed[current][i]);
            }
            worker.StartChunk(next, static_cast<int32_t>(n), buffer, parsed[current].data());
            current ^= 1;
            next += n;
            if (FCancelled) N = next;
            if (++chunks % kChunksPerProgress == 0 && OnProgress) {
                const double base = static_cast<double>(N + static_cast<uint64_t>(FOOSCount.load()));
                OnProgress(static_cast<int32_t>(static_cast<double>(next) / base * 100.0),
                           FFileCount.load() - FDirCount.load(), FDirCount.load());
            }
        }
    } catch (const std::exception& e) {
        SetError(ExceptionText(e));
    }
    worker.WaitIdle();
    if (worker.WasError() && !WasError) SetError(worker.ErrorMessage());
}

void TNTFS_FILES::ProcessDeferred(std::vector<TMFT_RECORD>& links) {
    TMFT_RECORD rec;
    std::vector<std::vector<uint8_t>> deferred;
    deferred.swap(FOOSFileList);
    for (std::vector<uint8_t>& buffer : deferred) {
        const uint64_t recno = ReadU64(buffer.data());
        if (DecodeFileRecord(buffer.data() + 8, rec, recno, links, false, true))
            EnterDecoded(rec, links);
        else
            links.clear();
        buffer = {};
    }
    FOOSCount = 0;
}

}  // namespace dorvale
