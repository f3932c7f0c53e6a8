// TChunkRing: the MFT read's chunks in flight, a ring of slots shared by three kinds of thread.
// The planner (the calling thread) fills a slot with where chunk k lies once chunk k - slots
// was entered, and publishes it by raising Planned; each parser claims the next chunk number
// through Claimed, reads and parses it (or only parses what the planner read) and marks it
// ready; the writer enters chunk after chunk as each is marked ready, raising Entered, which
// frees its slot. A chunk a parser read short is marked so and settled by the planner. Nobody
// signals per chunk unless someone sleeps (wakeup.h).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "parsed_record.h"
#include "wakeup.h"

namespace dorvale {

class TByteSource;
class TNameArena;
class TRecordStore;

// Page-aligned: the kernel copies page-cache data into aligned buffers several times faster.
class TChunkBuffer {
public:
    explicit TChunkBuffer(size_t size);
    ~TChunkBuffer();
    TChunkBuffer(const TChunkBuffer&) = delete;
    TChunkBuffer& operator=(const TChunkBuffer&) = delete;
    uint8_t* data() { return FData; }

private:
    uint8_t* FData;
};

// A slot's stage for chunk k is k * 4 + one of these; 0 before its first chunk.
enum class TChunkStage : uint64_t { Planned = 1, ReadShort = 2, Ready = 3 };

struct TChunkSlot {
    TChunkSlot(size_t records, size_t recordBytes);

    // Written by the planner before the chunk is published.
    uint64_t First = 0;   // record number of the first record
    uint64_t Count = 0;   // records
    uint64_t Offset = 0;  // where they lie in the source, when ReadByParser
    bool ReadByParser = false;
    // Written by whoever reads it.
    size_t Got = 0;
    TChunkBuffer Buffer;
    std::vector<TParsedRecord> Parsed;
    std::unique_ptr<bool[]> FixedUp;
    std::atomic<uint64_t> Stage{0};

    bool At(uint64_t chunk, TChunkStage stage) const {
        return Stage.load() == chunk * 4 + static_cast<uint64_t>(stage);
    }
    void Mark(uint64_t chunk, TChunkStage stage) {
        Stage.store(chunk * 4 + static_cast<uint64_t>(stage));
    }
    // Parses records [from, to) of the chunk; returns how many were left out as misnumbered.
    // With `names`, the names of the records in use are copied into the store there.
    uint64_t Parse(size_t recordBytes, uint64_t from, uint64_t to, TNameArena* names = nullptr);
};

class TChunkRing {
public:
    static constexpr uint64_t kNoTotal = std::numeric_limits<uint64_t>::max();

    TChunkRing(size_t slots, size_t recordsPerChunk, size_t recordBytes);

    TChunkSlot& SlotOf(uint64_t chunk) { return *FSlots[chunk % FSlots.size()]; }
    const TChunkSlot& SlotOf(uint64_t chunk) const { return *FSlots[chunk % FSlots.size()]; }
    uint64_t Slots() const { return FSlots.size(); }
    size_t RecordBytes() const { return FRecordBytes; }

    // The planner's side.
    bool SlotFree(uint64_t chunk) const { return chunk < Slots() || Entered.load() + Slots() > chunk; }
    void Publish(uint64_t chunk);
    // No chunk from `total` on will be entered; parsers and the writer may leave once done.
    // A dump found to end earlier may lower it, never raise it.
    void End(uint64_t total);
    // Some chunk still to be entered was read short and waits for the planner.
    bool AnyReadShort() const;

    // A parser's loop: claims, reads and parses chunks until the planning ended. `source` is
    // read only for chunks the planner left to the parsers; names go into `store` at once,
    // so the writer only points at them.
    void ParseChunks(TByteSource& source, TRecordStore& store);
    // Ends every loop at once; the first failure is kept for the planner.
    void Fail(std::exception_ptr failure);
    std::exception_ptr Failure();
    bool Stopped() const { return FStopped.load(); }

    std::atomic<uint64_t> Planned{0};
    std::atomic<uint64_t> Entered{0};
    std::atomic<uint64_t> Total{kNoTotal};
    std::atomic<uint64_t> Misnumbered{0};  // in-use records whose header names another number
    TWakeup ParsersWake;  // Planned, Total or Stopped changed
    TWakeup WriterWake;   // a chunk became ready, Total or Stopped changed
    TWakeup PlannerWake;  // a chunk was entered or read short, or Stopped changed

private:
    void ReadAndParse(TByteSource& source, uint64_t chunk, TChunkSlot& slot, TNameArena& names);
    void ParseReady(uint64_t chunk, TChunkSlot& slot, TNameArena& names);

    std::vector<std::unique_ptr<TChunkSlot>> FSlots;
    size_t FRecordBytes;
    std::atomic<uint64_t> FClaimed{0};
    std::atomic<bool> FStopped{false};
    std::mutex FFailureLock;
    std::exception_ptr FFailure;
};

// Threads for parsing next to the reader and the writer: the cores left over, within reason.
size_t ParserThreadCount();

}  // namespace dorvale
