/*
 * Carries chunks of MFT records through reused slots, from planning over parsing to the writer.
 * Publish opens a chunk to the parsers, ParseChunks claims and parses it, and a Ready mark hands
 * it on. Marks include the chunk number, so one left by a slot's earlier chunk does not match the
 * next. Fail stops the loops and keeps the first exception.
 */
#include "chunk_ring.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <thread>

#include "le_bytes.h"
#include "ntfs_layout.h"
#include "platform/byte_source.h"
#include "record_store.h"

namespace dorvale {

namespace {

constexpr size_t kPageSize = 4096;

// std::aligned_alloc wants a multiple of the alignment: 5000 becomes 8192, 4096 stays.
size_t RoundUpToPage(size_t size) { return (size + kPageSize - 1) / kPageSize * kPageSize; }

// An in-use record whose header names another number was read from the wrong place.
bool LeaveOutMisnumbered(const uint8_t* record, uint64_t n, TParsedRecord& parsed) {
    namespace rh = ntfs::record;
    // If the update sequence array starts before kHeaderSize, the header has no room for a record
    // number, so the record is kept unchecked.
    if (!parsed.IsFile || (parsed.Flags & kRecInUse) == 0 || ReadU16(record + rh::kUsaOffset) < rh::kHeaderSize)
        return false;
    // The header holds 32 bits, so only the low half of n is compared.
    if (ReadU32(record + rh::kRecordNumber) == static_cast<uint32_t>(n)) return false;
    parsed.IsFile = false;
    return true;
}

}  // namespace

TChunkBuffer::TChunkBuffer(size_t size)
    : FData(static_cast<uint8_t*>(std::aligned_alloc(kPageSize, RoundUpToPage(size)))) {
    if (!FData) throw std::bad_alloc();
}

TChunkBuffer::~TChunkBuffer() { std::free(FData); }

TChunkSlot::TChunkSlot(size_t records, size_t recordBytes)
    : Buffer(records * recordBytes), Parsed(records), FixedUp(new bool[records]()) {}

// Positions count from the chunk's start; First + i is the record number. Names are copied after
// the number check, so a misnumbered record adds none to the store.
uint64_t TChunkSlot::Parse(size_t recordBytes, uint64_t from, uint64_t to, TNameArena* names) {
    uint64_t wrong = 0;
    for (uint64_t i = from; i < to; ++i) {
        uint8_t* record = Buffer.data() + i * recordBytes;
        TParsedRecord& parsed = Parsed[i];
        ParseRecord(record, recordBytes, FixedUp[i], parsed);
        if (LeaveOutMisnumbered(record, First + i, parsed)) ++wrong;
        if (names && parsed.IsFile && parsed.AttributesOk && (parsed.Flags & kRecInUse) != 0)
            for (TParsedAttribute& a : parsed.Attributes)
                if (a.Kind == TParsedKind::FileName)
                    a.Stored = names->CopyName(parsed.Names.data() + a.NameStart, a.NameLength);
    }
    return wrong;
}

TChunkRing::TChunkRing(size_t slots, size_t recordsPerChunk, size_t recordBytes) : FRecordBytes(recordBytes) {
    for (size_t i = 0; i < slots; ++i) FSlots.push_back(std::make_unique<TChunkSlot>(recordsPerChunk, recordBytes));
}

void TChunkRing::Publish(uint64_t chunk) {
    // Marked before Planned rises: a parser may start at once, and a later Planned mark could
    // overwrite its Ready.
    SlotOf(chunk).Mark(chunk, TChunkStage::Planned);
    Planned.store(chunk + 1);
    ParsersWake.Notify();
}

void TChunkRing::End(uint64_t total) {
    Total.store(total);
    ParsersWake.Notify();
    WriterWake.Notify();
}

bool TChunkRing::AnyReadShort() const {
    // Chunks from Total on are never entered, so a short read there needs no settling.
    const uint64_t end = std::min(Planned.load(), Total.load());
    for (uint64_t chunk = Entered.load(); chunk < end; ++chunk)
        if (SlotOf(chunk).At(chunk, TChunkStage::ReadShort)) return true;
    return false;
}

void TChunkRing::Fail(std::exception_ptr failure) {
    {
        // The exception is stored before FStopped is set, so whoever sees the stop finds the
        // failure.
        std::lock_guard<std::mutex> hold(FFailureLock);
        if (!FFailure) FFailure = failure;
    }
    FStopped.store(true);
    ParsersWake.Notify();
    WriterWake.Notify();
    PlannerWake.Notify();
}

std::exception_ptr TChunkRing::Failure() {
    std::lock_guard<std::mutex> hold(FFailureLock);
    return FFailure;
}

void TChunkRing::ParseReady(uint64_t chunk, TChunkSlot& slot, TNameArena& names) {
    if (const uint64_t wrong = slot.Parse(FRecordBytes, 0, slot.Count, &names)) Misnumbered += wrong;
    slot.Mark(chunk, TChunkStage::Ready);
    WriterWake.Notify();
}

void TChunkRing::ReadAndParse(TByteSource& source, uint64_t chunk, TChunkSlot& slot, TNameArena& names) {
    const size_t want = static_cast<size_t>(slot.Count * FRecordBytes);
    slot.Got = source.ReadFully(slot.Buffer.data(), want, slot.Offset);
    // A short chunk stays unparsed, with Got telling the planner how far the read came, and the
    // parser goes on to its next claim.
    if (slot.Got != want) {
        slot.Mark(chunk, TChunkStage::ReadShort);
        PlannerWake.Notify();
        return;
    }
    ParseReady(chunk, slot, names);
}

void TChunkRing::ParseChunks(TByteSource& source, TRecordStore& store) {
    try {
        TNameArena names(store);
        for (;;) {
            const uint64_t chunk = FClaimed.fetch_add(1);
            ParsersWake.WaitUntil([&] { return Planned.load() > chunk || Total.load() <= chunk || Stopped(); });
            // A claim past the end finishes the loop: with 10 chunks planned and Total 10, claim 9
            // is parsed and claim 10 returns.
            if (Stopped() || Planned.load() <= chunk) return;
            TChunkSlot& slot = SlotOf(chunk);
            if (slot.ReadByParser)
                ReadAndParse(source, chunk, slot, names);
            else
                ParseReady(chunk, slot, names);
        }
    } catch (...) {
        Fail(std::current_exception());
    }
}

size_t ParserThreadCount() {
    // Two cores are left for the reader and the writer: 4 cores give 2 parsers, 16 give 6. An
    // unknown count is reported as 0 and gives 1.
    const size_t cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 2 ? cores - 2 : 1, 1, 6);
}

}  // namespace dorvale
