// ProcessMFTRecords: reading chunks on the calling thread, parsing them on a pool, entering on one worker,
// then the deferred pass, orphan removal and closing the source.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "exception_text.h"
#include "job_pool.h"
#include "le_bytes.h"
#include "mft_mapping.h"
#include "mft_record_query.h"
#include "ntfs_files.h"
#include "ntfs_layout.h"
#include "platform/byte_source.h"
#include "process_thread.h"
#include "whole_read.h"

namespace dorvale {

namespace {

constexpr uint64_t kChunkRecords = 512;
// Records handed to the worker at once: fewer hand-overs, and parsing spread over the pool.
constexpr uint64_t kBatchRecords = 4 * kChunkRecords;
constexpr int kChunksPerProgress = 10;
constexpr size_t kPageSize = 4096;
// A dump that ends before the records it announces.
constexpr const char* kCutShort = "Did not read correct number of bytes";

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

void TNTFS_FILES::ProcessMFTRecords(bool /*IncludeNTFSSpecialFiles*/) {
    FreeAllRecords();
    WasError = false;
    ErrorMEssage.clear();
    if (FScanSource) {
        ReadThroughSource();
        return;
    }
    FUnreadableRecords = 0;
    FFirstReadFailure.clear();
    FMisnumberedRecords = 0;
    Store().PrepareAhead();
    ReadMFTChunks();
    Store().StopPreparingAhead();
    try {
        std::vector<TMFT_RECORD> links;
        ProcessDeferred(links);
        EqualiseLinkSizes();
        RemoveOrphans();
    } catch (const std::exception& e) {
        if (!WasError) SetError(ExceptionText(e));
    }
    ReportLostRecords();
    CloseSource();
}

// A cancelled scan leaves out the entries whose folders it did not read yet: nothing is wrong
// with the volume then.
void TNTFS_FILES::RemoveOrphans() {
    const size_t removed = FTable->RemoveOrphans();
    if (removed > 0 && !Cancelled())
        Warnings.push_back(std::to_string(removed) + (removed == 1 ? " entry was" : " entries were") +
                           " left out: no sound folder chain leads from the root to them"
                           " (a missing folder or folders that are each other's parents)");
}

void TNTFS_FILES::ReportLostRecords() {
    if (FRecordQuery && FRecordQuery->MapIncomplete())
        Warnings.push_back("Part of the MFT's own attribute list or extension records could not be read");
    if (FUnreadableRecords > 0)
        Warnings.push_back(RecordCountText(FUnreadableRecords) + " could not be read" +
                           (FFirstReadFailure.empty() ? "" : ": " + FFirstReadFailure));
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

// Record n of a dump as stored, its fixups still to apply; zeros and counted when it cannot be
// read, the first such read named. False when the file ends before it: the dump is cut short.
bool TNTFS_FILES::RereadDumpRecord(uint64_t n, uint8_t* buffer) {
    const size_t R = FVolData.BytesPerFileRecordSegment;
    const uint64_t offset = n * R;
    std::string failure;
    const size_t got = ReadNaming(*FMFTFile, buffer, R, offset, failure);
    if (got == R) return true;
    if (failure.empty()) return false;
    std::memset(buffer, 0, R);
    ++FUnreadableRecords;
    if (FFirstReadFailure.empty()) FFirstReadFailure = failure + " at byte " + std::to_string(offset + got);
    return true;
}

// A failed read takes the rest of its chunk with it; record by record, only the records that
// really cannot be read are lost. Returns how many of the chunk's records it settled: fewer than
// `count` only when a dump ends early.
uint64_t TNTFS_FILES::RereadRecords(uint64_t first, uint64_t count, size_t gotBytes, uint8_t* buffer,
                                    bool* fixedUp) {
    const size_t R = FVolData.BytesPerFileRecordSegment;
    for (uint64_t i = gotBytes / R; i < count; ++i) {
        uint8_t* const record = buffer + i * R;
        if (!FMFTFile)
            fixedUp[i] = FetchRecord(first + i, record) == TFetch::InUse;
        else if (!RereadDumpRecord(first + i, record))
            return i;
    }
    return count;
}

namespace {

// An in-use record whose header names another number was read from the wrong place.
bool LeaveOutMisnumbered(const uint8_t* record, uint64_t n, TParsedRecord& parsed) {
    namespace rh = ntfs::record;
    if (!parsed.IsFile || (parsed.Flags & kRecInUse) == 0 || ReadU16(record + rh::kUsaOffset) < rh::kHeaderSize)
        return false;
    if (ReadU32(record + rh::kRecordNumber) == static_cast<uint32_t>(n)) return false;
    parsed.IsFile = false;
    return true;
}

}  // namespace

// Where a chunk's records lie: `Count` records at `Offset` of the source, or (`Query`) one record
// that only the record query can fetch.
struct TChunkPlan {
    uint64_t Count = 0;
    uint64_t Offset = 0;
    bool Query = false;
};

// Chunks read one after another into one buffer, parsed on the pool, entered by the worker at once.
struct TReadBatch {
    explicit TReadBatch(size_t recordBytes)
        : Buffer(kBatchRecords * recordBytes), Parsed(kBatchRecords), FixedUp(new bool[kBatchRecords]()) {
        Reads.reserve(kBatchRecords);  // jobs hold indexes into it while it grows
    }
    TChunkBuffer Buffer;
    std::vector<TParsedRecord> Parsed;
    std::unique_ptr<bool[]> FixedUp;
    std::atomic<uint64_t> Misnumbered{0};
    // Chunks read by the parsers themselves; a short read is settled by the reading thread.
    struct TChunkRead {
        uint64_t From = 0;
        uint64_t Count = 0;
        uint64_t Offset = 0;
        size_t Got = 0;
    };
    std::vector<TChunkRead> Reads;

    void ReadAndParse(TByteSource& source, size_t R, uint64_t first, size_t read) {
        TChunkRead& r = Reads[read];
        const size_t want = static_cast<size_t>(r.Count * R);
        r.Got = source.ReadFully(Buffer.data() + r.From * R, want, r.Offset);
        if (r.Got == want) Parse(R, first, r.From, r.From + r.Count);
    }

    // Parses records [from, to) of the batch, whose first record is number `first`.
    void Parse(size_t R, uint64_t first, uint64_t from, uint64_t to) {
        uint64_t wrong = 0;
        for (uint64_t i = from; i < to; ++i) {
            uint8_t* record = Buffer.data() + i * R;
            ParseRecord(record, R, FixedUp[i], Parsed[i]);
            if (LeaveOutMisnumbered(record, first + i, Parsed[i])) ++wrong;
        }
        if (wrong > 0) Misnumbered += wrong;
    }
};

void TNTFS_FILES::ReadMFTChunks() {
    try {
        const uint32_t R = FVolData.BytesPerFileRecordSegment;
        TReadBatch batches[2] = {TReadBatch(R), TReadBatch(R)};
        // Both are destroyed before the batches they work in. The worker is started first:
        // where threads are scarce, it is the one the scan cannot do without.
        std::optional<TNTFS_ProcessThread> worker;
        try {
            worker.emplace(FDecoder, static_cast<uint64_t>(FVolData.MftValidDataLength) / R);
        } catch (const std::system_error& e) {
            SetError(std::string("Could not start the decoding thread: ") + e.what());
            return;
        }
        TJobPool parsers(ParserThreadCount());
        ReadChunksInto(*worker, batches, parsers);
        worker.reset();
        for (TReadBatch& batch : batches) FMisnumberedRecords += batch.Misnumbered;
    } catch (const std::exception& e) {
        if (!WasError) SetError(ExceptionText(e));
    }
}

// Where the records from `next` on lie: a stretch of the source, or one record for the query.
TChunkPlan TNTFS_FILES::PlanChunk(uint64_t next) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    TChunkPlan plan;
    if (FMFTFile) {
        const uint64_t inFile = FMFTFile->Size() / R;
        // A file that ends before the announced records is a truncated dump.
        if (inFile <= next) throw std::runtime_error(kCutShort);
        plan.Count = inFile - next;
        plan.Offset = next * R;
    } else if (!FUseReadMFTFunction) {
        const auto at = RecordToVolumeOffset(FMFT.DataRuns(), next, R, FVolData.BytesPerCluster);
        if (at) {
            plan.Count = at->Left;
            plan.Offset = at->VolumeOffset;
        } else {
            FUseReadMFTFunction = true;
        }
    }
    plan.Query = FVolume && (FUseReadMFTFunction || plan.Count < 1);
    return plan;
}

// Reads `n` records on this thread, again record by record after a short read.
void TNTFS_FILES::ReadHere(uint64_t next, uint64_t n, uint64_t offset, uint8_t* buffer, bool* fixedUp) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    TByteSource& source = FMFTFile ? *FMFTFile : *FVolume;
    const size_t want = static_cast<size_t>(n * R);
    const size_t got = source.ReadFully(buffer, want, offset);
    if (got != want && RereadRecords(next, n, got, buffer, fixedUp) < n)
        throw std::runtime_error(kCutShort);
}

// The chunks the parsers read short are read again record by record and parsed here; a dump
// that ends early ends the batch there.
void TNTFS_FILES::SettleShortReads(TReadBatch& batch, uint64_t first, uint64_t& fill, std::exception_ptr& failed) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    for (const TReadBatch::TChunkRead& r : batch.Reads) {
        if (r.Got == r.Count * R) continue;
        const uint64_t settled = RereadRecords(first + r.From, r.Count, r.Got, batch.Buffer.data() + r.From * R,
                                               batch.FixedUp.get() + r.From);
        batch.Parse(R, first, r.From, r.From + settled);
        if (settled < r.Count) {
            fill = r.From + settled;
            failed = std::make_exception_ptr(std::runtime_error(kCutShort));
            break;
        }
    }
    batch.Reads.clear();
}

// Reads chunks into `batch` until it is full or the records end, handing each range read to
// the parsers; returns how many records it holds. A failure ends the batch early. `progressAt`
// is where the read stood after every tenth chunk, reported once the batch is handed over.
uint64_t TNTFS_FILES::FillBatch(TReadBatch& batch, uint64_t& next, uint64_t& N, TJobPool& parsers,
                                int& chunks, uint64_t& progressAt, std::exception_ptr& failed) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    const uint64_t first = next;
    uint64_t fill = 0;
    uint64_t parsedTo = 0;
    TByteSource& source = FMFTFile ? *FMFTFile : *FVolume;
    const bool readByParsers = source.ConcurrentReads();
    const auto parseGathered = [&] {
        if (parsedTo < fill)
            parsers.Submit([&batch, R, first, from = parsedTo, to = fill] { batch.Parse(R, first, from, to); });
        parsedTo = fill;
    };
    try {
        while (fill < kBatchRecords && next < N) {
            const TChunkPlan plan = PlanChunk(next);
            uint8_t* const at = batch.Buffer.data() + fill * R;
            bool* const fixedUp = batch.FixedUp.get() + fill;
            uint64_t n = 1;
            if (plan.Query) {
                fixedUp[0] = FetchRecord(next, at) == TFetch::InUse;
            } else {
                n = std::min({plan.Count, kChunkRecords, kBatchRecords - fill});
                std::fill_n(fixedUp, n, false);
                if (readByParsers) {
                    parseGathered();
                    batch.Reads.push_back({fill, n, plan.Offset, 0});
                    parsers.Submit([&batch, &source, R, first, read = batch.Reads.size() - 1] {
                        batch.ReadAndParse(source, R, first, read);
                    });
                    parsedTo = fill + n;
                } else {
                    ReadHere(next, n, plan.Offset, at, fixedUp);
                }
            }
            fill += n;
            next += n;
            if (Cancelled()) N = next;
            // Single records from the record query are gathered into one job.
            if (fill - parsedTo >= kChunkRecords || fill == kBatchRecords || next >= N) parseGathered();
            if (++chunks % kChunksPerProgress == 0) progressAt = next;
        }
    } catch (...) {
        failed = std::current_exception();
    }
    parseGathered();
    return fill;
}

void TNTFS_FILES::ReadChunksInto(TNTFS_ProcessThread& worker, TReadBatch* batches, TJobPool& parsers) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    uint64_t N = static_cast<uint64_t>(FVolData.MftValidDataLength) / R;
    int current = 0;
    uint64_t next = 0;
    if (FVolume && !FUseReadMFTFunction && !RecordToVolumeOffset(FMFT.DataRuns(), 0, R, FVolData.BytesPerCluster))
        FUseReadMFTFunction = true;
    if (OnProgress) OnProgress(0, 0, 0);
    try {
        // Sized from what the source can hold, not from what its header claims.
        const uint64_t sourceSize = FMFTFile ? FMFTFile->Size() : FVolume->Size();
        const uint64_t expected = std::min(N, sourceSize / R);
        FTable->Prepare(expected);
        int chunks = 0;
        while (next < N) {
            TReadBatch& batch = batches[current];
            const uint64_t first = next;
            std::exception_ptr failed;
            uint64_t progressAt = 0;
            uint64_t fill = FillBatch(batch, next, N, parsers, chunks, progressAt, failed);
            if (const std::exception_ptr parseFailed = parsers.WaitAll()) std::rethrow_exception(parseFailed);
            SettleShortReads(batch, first, fill, failed);
            if (worker.WasError()) throw std::runtime_error(worker.ErrorMessage());
            // The records read before a failed read are entered all the same.
            if (fill > 0)
                worker.StartChunk(first, static_cast<int32_t>(fill), batch.Buffer.data(), batch.Parsed.data());
            if (failed) std::rethrow_exception(failed);
            // Once the worker has taken this batch, the ones before are entered and counted.
            if (progressAt > 0 && OnProgress) {
                const double base = static_cast<double>(N + static_cast<uint64_t>(DeferredCount()));
                OnProgress(static_cast<int32_t>(static_cast<double>(progressAt) / base * 100.0),
                           FileCount() - DirCount(), DirCount());
            }
            current ^= 1;
        }
    } catch (const std::exception& e) {
        SetError(ExceptionText(e));
        parsers.WaitAll();
    }
    worker.WaitIdle();
    if (worker.WasError() && !WasError) SetError(worker.ErrorMessage());
}

void TNTFS_FILES::ProcessDeferred(std::vector<TMFT_RECORD>& links) {
    TMFT_RECORD rec;
    std::vector<std::vector<uint8_t>> deferred = FDecoder.TakeDeferred();
    for (std::vector<uint8_t>& buffer : deferred) {
        const uint64_t recno = ReadU64(buffer.data());
        if (FDecoder.Decode(buffer.data() + 8, rec, recno, links, false, true))
            FDecoder.EnterDecoded(rec, links);
        else
            links.clear();
        buffer = {};
    }
    FDecoder.ClearDeferred();
}

}  // namespace dorvale
