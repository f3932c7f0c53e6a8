/*
 * Runs the worker thread that takes the ring's chunks in ascending number, waits until each is
 * ready and enters its records through the decoder. After a chunk it publishes the count of chunks
 * entered and wakes the planner. An exception ends the loop: its text is kept under the lock and
 * the ring is told of the failure.
 */
#include "process_thread.h"

#include <exception>

#include "chunk_ring.h"
#include "exception_text.h"
#include "record_decoder.h"

namespace dorvale {

namespace {

constexpr uint64_t kPrefetchAhead = 4;

void Prefetch(const TParsedRecord& parsed) {
    __builtin_prefetch(&parsed);
    if (!parsed.Attributes.empty()) __builtin_prefetch(parsed.Attributes.data());
    if (!parsed.Names.empty()) __builtin_prefetch(parsed.Names.data());
}

}  // namespace

TNTFS_ProcessThread::TNTFS_ProcessThread(TRecordDecoder& decoder, uint64_t recordCount, TChunkRing& ring)
    : FDecoder(decoder), FRecordCount(recordCount), FRing(ring) {
    // FThread is declared last and started here in the body, so Run finds the other members
    // initialised.
    FThread = std::thread([this] { Run(); });
}

TNTFS_ProcessThread::~TNTFS_ProcessThread() { Join(); }

void TNTFS_ProcessThread::Join() {
    // The check lets the destructor call Join again after an explicit Join.
    if (FThread.joinable()) FThread.join();
}

std::string TNTFS_ProcessThread::ErrorMessage() const {
    std::lock_guard<std::mutex> hold(FLock);
    return FErrorMessage;
}

void TNTFS_ProcessThread::Run() {
    try {
        for (uint64_t chunk = 0;; ++chunk) {
            TChunkSlot& slot = FRing.SlotOf(chunk);
            FRing.WriterWake.WaitUntil(
                [&] { return slot.At(chunk, TChunkStage::Ready) || FRing.Total.load() <= chunk || FRing.Stopped(); });
            // The total is set before the chunk that ends the read is marked ready.
            if (FRing.Stopped() || FRing.Total.load() <= chunk) return;
            EnterChunk(slot);
            // Stored after the whole chunk is entered and before the wake-up; after chunk 0 the
            // value is 1.
            FRing.Entered.store(chunk + 1);
            FRing.PlannerWake.Notify();
        }
    } catch (const std::exception& e) {
        {
            std::lock_guard<std::mutex> hold(FLock);
            FErrorMessage = ExceptionText(e);
        }
        // Set after the text is stored, so whoever sees the flag can fetch the message.
        FWasError = true;
        FRing.Fail(nullptr);
    }
}

void TNTFS_ProcessThread::EnterChunk(TChunkSlot& slot) {
    const size_t R = FDecoder.RecordSize();
    uint64_t recno = slot.First;
    // The record limit can end a chunk early: with First 96, Count 64 and a limit of 100, four
    // records are entered.
    for (uint64_t i = 0; i < slot.Count && recno < FRecordCount; ++i, ++recno) {
        // A parser thread wrote these on another core; fetching them ahead hides the transfer.
        if (i + kPrefetchAhead < slot.Count) Prefetch(slot.Parsed[i + kPrefetchAhead]);
        uint8_t* record = slot.Buffer.data() + i * R;
        if (FDecoder.EnterParsedRecord(slot.Parsed[i], record, FTemp, recno, FLinks, false, false))
            FDecoder.EnterDecoded(FTemp, FLinks);
        else
            FLinks.clear();
    }
}

}  // namespace dorvale
