// TNTFS_ProcessThread: the one worker that enters the parsed records of each batch of chunks.
// Call order: construct (thread starts, waits) -> StartChunk ... -> destroy (finishes the
// chunk in hand, then ends). StartChunk and WaitIdle are called by the reading thread only.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mft_record.h"
#include "parsed_record.h"

namespace dorvale {

class TRecordDecoder;

class TNTFS_ProcessThread {
public:
    // Enters records through `decoder`, none at or beyond number `recordCount`.
    TNTFS_ProcessThread(TRecordDecoder& decoder, uint64_t recordCount);
    ~TNTFS_ProcessThread();
    TNTFS_ProcessThread(const TNTFS_ProcessThread&) = delete;
    TNTFS_ProcessThread& operator=(const TNTFS_ProcessThread&) = delete;

    // Hands over `count` records starting at record `first`, already parsed into `parsed`.
    void StartChunk(uint64_t first, int32_t count, uint8_t* buffer, const TParsedRecord* parsed);
    void WaitIdle();

    bool WasError() const { return FWasError; }
    std::string ErrorMessage() const;

private:
    void Run();
    void ProcessChunk();

    TRecordDecoder& FDecoder;
    const uint64_t FRecordCount;
    mutable std::mutex FLock;
    std::condition_variable FSignalRestart;
    std::condition_variable FIdle;
    bool FBusy = false;
    bool FTerminate = false;
    std::atomic<bool> FWasError{false};
    std::string FErrorMessage;
    uint64_t FFromMFTRecNo = 0;
    int32_t FRecordsToProcess = 0;
    uint8_t* FMFTData = nullptr;
    const TParsedRecord* FParsed = nullptr;
    TMFT_RECORD FTemp;
    std::vector<TMFT_RECORD> FLinks;
    std::thread FThread;
};

}  // namespace dorvale
