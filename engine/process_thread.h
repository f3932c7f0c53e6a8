// TNTFS_ProcessThread: the one worker that enters the parsed records of the ring's chunks, in
// chunk order, each as soon as it is marked ready (chunk_ring.h).
// Call order: construct (thread starts) -> the planner ends the ring -> Join -> destroy.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mft_record.h"
#include "parsed_record.h"

namespace dorvale {

class TChunkRing;
struct TChunkSlot;
class TRecordDecoder;

class TNTFS_ProcessThread {
public:
    // Enters records through `decoder`, none at or beyond number `recordCount`.
    TNTFS_ProcessThread(TRecordDecoder& decoder, uint64_t recordCount, TChunkRing& ring);
    ~TNTFS_ProcessThread();
    TNTFS_ProcessThread(const TNTFS_ProcessThread&) = delete;
    TNTFS_ProcessThread& operator=(const TNTFS_ProcessThread&) = delete;

    // Waits until every chunk up to the ring's total was entered, or the ring stopped.
    void Join();
    bool WasError() const { return FWasError; }
    std::string ErrorMessage() const;

private:
    void Run();
    void EnterChunk(TChunkSlot& slot);

    TRecordDecoder& FDecoder;
    const uint64_t FRecordCount;
    TChunkRing& FRing;
    mutable std::mutex FLock;
    std::atomic<bool> FWasError{false};
    std::string FErrorMessage;
    TMFT_RECORD FTemp;
    std::vector<TMFT_RECORD> FLinks;
    std::thread FThread;
};

}  // namespace dorvale
