// ProcessMFTRecords: chunks planned on the calling thread, read and parsed by a few parsers, entered
// on one worker as each is ready (chunk_ring.h), then the deferred pass, orphan removal and
// closing the source.
#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "exception_text.h"
#include "chunk_ring.h"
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
// Progress is reported every this many records, once they are entered.
constexpr uint64_t kProgressRecords = 10 * kChunkRecords;
// A dump that ends before the records it announces.
constexpr const char* kCutShort = "Did not read correct number of bytes";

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

// Where a chunk's records lie: `Count` records at `Offset` of the source, or (`Query`) one record
// that only the record query can fetch.
struct TChunkPlan {
    uint64_t Count = 0;
    uint64_t Offset = 0;
    bool Query = false;
};

namespace {

// The parser threads; where none can be started, the planner parses on its own.
class TParserThreads {
public:
    TParserThreads(TChunkRing& ring, TByteSource& source, TRecordStore& store, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            try {
                FThreads.emplace_back([&ring, &source, &store] { ring.ParseChunks(source, store); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~TParserThreads() {
        for (std::thread& t : FThreads) t.join();
    }
    TParserThreads(const TParserThreads&) = delete;
    TParserThreads& operator=(const TParserThreads&) = delete;
    bool Any() const { return !FThreads.empty(); }

private:
    std::vector<std::thread> FThreads;
};

}  // namespace

// Progress due once the chunks before `Chunks` are entered.
struct TProgressPoint {
    uint64_t Chunks = 0;
    uint64_t Position = 0;
};

void TNTFS_FILES::ReadMFTChunks() {
    try {
        const uint32_t R = FVolData.BytesPerFileRecordSegment;
        const size_t parsers = ParserThreadCount();
        // A few chunks in flight beyond one per parser, so parsers seldom wait for the writer.
        TChunkRing ring(parsers + 4, kChunkRecords, R);
        // The worker is started first: where threads are scarce, it is the one the scan cannot
        // do without. Both it and the parsers end before the ring goes.
        std::optional<TNTFS_ProcessThread> worker;
        try {
            worker.emplace(FDecoder, static_cast<uint64_t>(FVolData.MftValidDataLength) / R, ring);
        } catch (const std::system_error& e) {
            SetError(std::string("Could not start the decoding thread: ") + e.what());
            return;
        }
        TByteSource& source = FMFTFile ? *FMFTFile : *FVolume;
        std::optional<TParserThreads> threads;
        try {
            threads.emplace(ring, source, Store(), parsers);
            PlanChunks(ring, threads->Any(), threads->Any() && source.ConcurrentReads());
        } catch (...) {
            ring.Fail(std::current_exception());
        }
        threads.reset();
        worker->Join();
        if (worker->WasError() && !WasError) SetError(worker->ErrorMessage());
        if (const std::exception_ptr failure = ring.Failure(); failure && !WasError) std::rethrow_exception(failure);
        FMisnumberedRecords += ring.Misnumbered;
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

// Plans the chunk from `next` into `slot`: a stretch for the parsers to read, or records read
// here (one by one through the record query, or all where the source takes one reader only).
void TNTFS_FILES::FillSlot(TChunkSlot& slot, uint64_t next, uint64_t N, bool parsersRead) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    slot.First = next;
    slot.Count = 0;
    slot.ReadByParser = false;
    TChunkPlan plan = PlanChunk(next);
    if (plan.Query) {
        // Single records from the record query are gathered into one chunk.
        while (plan.Query) {
            slot.FixedUp[slot.Count] = FetchRecord(next, slot.Buffer.data() + slot.Count * R) == TFetch::InUse;
            ++slot.Count;
            if (++next >= N || slot.Count == kChunkRecords || Cancelled()) break;
            plan = PlanChunk(next);
        }
        return;
    }
    slot.Count = std::min({plan.Count, kChunkRecords, N - next});
    slot.Offset = plan.Offset;
    std::fill_n(slot.FixedUp.get(), slot.Count, false);
    if (parsersRead)
        slot.ReadByParser = true;
    else
        ReadHere(next, slot.Count, plan.Offset, slot.Buffer.data(), slot.FixedUp.get());
}

// The chunks the parsers read short are read again record by record and parsed here. True when
// a dump ended early: the read then ends with the records before that end. Chunks beyond an
// end found are left as they are; an earlier end found later lowers it.
bool TNTFS_FILES::SettleShortReads(TChunkRing& ring) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    bool cutShort = false;
    for (uint64_t chunk = ring.Entered.load(); chunk < std::min(ring.Planned.load(), ring.Total.load()); ++chunk) {
        TChunkSlot& slot = ring.SlotOf(chunk);
        if (!slot.At(chunk, TChunkStage::ReadShort)) continue;
        const uint64_t settled =
            RereadRecords(slot.First, slot.Count, slot.Got, slot.Buffer.data(), slot.FixedUp.get());
        if (const uint64_t wrong = slot.Parse(R, 0, settled)) ring.Misnumbered += wrong;
        if (settled < slot.Count) {
            slot.Count = settled;
            ring.End(chunk + 1);
            cutShort = true;
        }
        slot.Mark(chunk, TChunkStage::Ready);
        ring.WriterWake.Notify();
    }
    return cutShort;
}

// Reports the progress points whose chunks are entered, with the counts they reached.
void TNTFS_FILES::ReportEntered(TChunkRing& ring, std::deque<TProgressPoint>& due, uint64_t N) {
    while (!due.empty() && due.front().Chunks <= ring.Entered.load()) {
        const double base = static_cast<double>(N + static_cast<uint64_t>(DeferredCount()));
        if (OnProgress)
            OnProgress(static_cast<int32_t>(static_cast<double>(due.front().Position) / base * 100.0),
                       FileCount() - DirCount(), DirCount());
        due.pop_front();
    }
}

// The planner: fills each slot as soon as the writer freed it, settles short reads and reports
// progress, then waits until every chunk planned was entered. Without `parsersParse` it parses
// every chunk itself.
void TNTFS_FILES::PlanChunks(TChunkRing& ring, bool parsersParse, bool parsersRead) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    uint64_t N = static_cast<uint64_t>(FVolData.MftValidDataLength) / R;
    uint64_t next = 0;
    uint64_t chunk = 0;
    std::deque<TProgressPoint> due;
    if (FVolume && !FUseReadMFTFunction && !RecordToVolumeOffset(FMFT.DataRuns(), 0, R, FVolData.BytesPerCluster))
        FUseReadMFTFunction = true;
    if (OnProgress) OnProgress(0, 0, 0);
    std::exception_ptr failed;
    try {
        // Sized from what the source can hold, not from what its header claims.
        const uint64_t sourceSize = FMFTFile ? FMFTFile->Size() : FVolume->Size();
        FTable->Prepare(std::min(N, sourceSize / R));
        while (next < N && !ring.Stopped()) {
            ring.PlannerWake.WaitUntil([&] { return ring.SlotFree(chunk) || ring.AnyReadShort() || ring.Stopped(); });
            if (SettleShortReads(ring)) {
                failed = std::make_exception_ptr(std::runtime_error(kCutShort));
                break;
            }
            ReportEntered(ring, due, N);
            if (!ring.SlotFree(chunk) || ring.Stopped()) continue;
            TChunkSlot& slot = ring.SlotOf(chunk);
            FillSlot(slot, next, N, parsersRead);
            if (parsersParse) {
                ring.Publish(chunk);
            } else {
                if (const uint64_t wrong = slot.Parse(R, 0, slot.Count)) ring.Misnumbered += wrong;
                slot.Mark(chunk, TChunkStage::Ready);
                ring.WriterWake.Notify();
            }
            ++chunk;
            if (next / kProgressRecords != (next + slot.Count) / kProgressRecords)
                due.push_back({chunk, next + slot.Count});
            next += slot.Count;
            if (Cancelled()) N = next;
        }
    } catch (...) {
        failed = std::current_exception();
    }
    if (ring.Total.load() == TChunkRing::kNoTotal) ring.End(chunk);
    for (;;) {
        const auto done = [&] { return ring.Entered.load() >= ring.Total.load() || ring.Stopped(); };
        ring.PlannerWake.WaitUntil([&] {
            return done() || ring.AnyReadShort() || (!due.empty() && due.front().Chunks <= ring.Entered.load());
        });
        if (SettleShortReads(ring) && !failed) failed = std::make_exception_ptr(std::runtime_error(kCutShort));
        ReportEntered(ring, due, N);
        if (done()) break;
    }
    if (failed) std::rethrow_exception(failed);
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
