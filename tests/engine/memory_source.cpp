#include "memory_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dorvale::test {

int64_t TMemorySource::ReadAt(uint8_t* buffer, size_t len, uint64_t offset) {
    ++FCalls;
    const bool failing = FFaults.FailTo > FFaults.FailFrom;
    if (failing && offset >= FFaults.FailFrom && offset < FFaults.FailTo) {
        errno = EIO;
        return -1;
    }
    if (offset >= FBytes.size()) return 0;
    uint64_t n = std::min<uint64_t>({len, FBytes.size() - offset, FFaults.MaxPerRead});
    // A read running into the bad range stops in front of it, as a disk does.
    if (failing && offset < FFaults.FailFrom) n = std::min<uint64_t>(n, FFaults.FailFrom - offset);
    std::memcpy(buffer, FBytes.data() + offset, n);
    return static_cast<int64_t>(n);
}

}  // namespace dorvale::test
