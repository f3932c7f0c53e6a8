#include "process_thread.h"

#include <exception>

#include "exception_text.h"
#include "record_decoder.h"

namespace dorvale {

namespace {

constexpr int32_t kPrefetchAhead = 4;

void Prefetch(const TParsedRecord& parsed) {
    __builtin_prefetch(&parsed);
    if (!parsed.Attributes.empty()) __builtin_prefetch(parsed.Attributes.data());
    if (!parsed.Names.empty()) __builtin_prefetch(parsed.Names.data());
}

}  // namespace

TNTFS_ProcessThread::TNTFS_ProcessThread(TRecordDecoder& decoder, uint64_t recordCount)
    : FDecoder(decoder), FRecordCount(recordCount) {
    FThread = std::thread([this] { Run(); });
}

TNTFS_ProcessThread::~TNTFS_ProcessThread() {
    WaitIdle();
    {
        std::lock_guard<std::mutex> hold(FLock);
        FTerminate = true;
    }
    FSignalRestart.notify_one();
    FThread.join();
}

void TNTFS_ProcessThread::StartChunk(uint64_t first, int32_t count, uint8_t* buffer,
                                     const TParsedRecord* parsed) {
    WaitIdle();
    {
        std::lock_guard<std::mutex> hold(FLock);
        FFromMFTRecNo = first;
        FRecordsToProcess = count;
        FMFTData = buffer;
        FParsed = parsed;
        FBusy = true;
    }
    FSignalRestart.notify_one();
}

void TNTFS_ProcessThread::WaitIdle() {
    std::unique_lock<std::mutex> hold(FLock);
    FIdle.wait(hold, [this] { return !FBusy || FWasError; });
}

std::string TNTFS_ProcessThread::ErrorMessage() const {
    std::lock_guard<std::mutex> hold(FLock);
    return FErrorMessage;
}

void TNTFS_ProcessThread::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(FLock);
            FSignalRestart.wait(hold, [this] { return FBusy || FTerminate; });
            if (FTerminate && !FBusy) return;
        }
        try {
            ProcessChunk();
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> hold(FLock);
            FErrorMessage = ExceptionText(e);
            FWasError = true;
            FBusy = false;
            FIdle.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> hold(FLock);
            FBusy = false;
        }
        FIdle.notify_all();
    }
}

void TNTFS_ProcessThread::ProcessChunk() {
    const size_t R = FDecoder.RecordSize();
    for (int32_t i = 0; i < FRecordsToProcess; ++i) {
        // A parser thread wrote these on another core; fetching them ahead hides the transfer.
        if (i + kPrefetchAhead < FRecordsToProcess) Prefetch(FParsed[i + kPrefetchAhead]);
        uint8_t* record = FMFTData + static_cast<size_t>(i) * R;
        if (FDecoder.EnterParsedRecord(FParsed[i], record, FTemp, FFromMFTRecNo, FLinks, false, false))
            FDecoder.EnterDecoded(FTemp, FLinks);
        else
            FLinks.clear();
        if (++FFromMFTRecNo >= FRecordCount) break;
    }
}

}  // namespace dorvale
