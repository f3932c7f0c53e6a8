// A TByteSource over bytes in memory that can misbehave on request: short reads, a range of
// bytes that fails with EIO, and a claimed size other than the real one. One thread at a time,
// unless it is asked to offer concurrent reads as a file does.
#pragma once
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "byte_source.h"

namespace dorvale::test {

struct TFaults {
    size_t MaxPerRead = std::numeric_limits<size_t>::max();  // bytes at most per ReadAt
    uint64_t FailFrom = 0;                                   // [FailFrom, FailTo) cannot be read
    uint64_t FailTo = 0;
    std::optional<uint64_t> ClaimedSize;
    bool Concurrent = false;  // offer reads on several threads at once, as a file does
};

class TMemorySource final : public TByteSource {
public:
    explicit TMemorySource(std::vector<uint8_t> bytes, TFaults faults = {})
        : FBytes(std::move(bytes)), FFaults(faults) {}

    int64_t ReadAt(uint8_t* buffer, size_t len, uint64_t offset) override;
    uint64_t Size() const override { return FFaults.ClaimedSize.value_or(FBytes.size()); }
    bool ConcurrentReads() const override { return FFaults.Concurrent; }
    uint64_t ReadCalls() const { return FCalls; }

private:
    std::vector<uint8_t> FBytes;
    TFaults FFaults;
    std::atomic<uint64_t> FCalls{0};
};

inline std::unique_ptr<TByteSource> MemorySource(std::vector<uint8_t> bytes, TFaults faults = {}) {
    return std::make_unique<TMemorySource>(std::move(bytes), faults);
}

}  // namespace dorvale::test
