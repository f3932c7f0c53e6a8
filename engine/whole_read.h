// Reads that must arrive whole, and why one did not.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/byte_source.h"

namespace dorvale {

// Reads up to `len` bytes at `offset` and returns the count read. When short, `failure` holds
// the system's message of the failed read, or is empty when the source simply ended first.
inline size_t ReadNaming(TByteSource& source, uint8_t* buffer, size_t len, uint64_t offset,
                         std::string& failure) {
    errno = 0;
    const size_t got = source.ReadFully(buffer, len, offset);
    failure = got < len && errno != 0 ? SystemMessage(errno) : std::string();
    return got;
}

// Reads exactly `len` bytes at `offset`; otherwise false, with `failure` as ReadNaming gives it.
inline bool ReadWhole(TByteSource& source, uint8_t* buffer, size_t len, uint64_t offset,
                      std::string& failure) {
    return ReadNaming(source, buffer, len, offset, failure) == len;
}

}  // namespace dorvale
