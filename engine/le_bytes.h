// Little-endian field readers for on-disk NTFS structures.
// Callers check bounds first; these only assemble bytes, never cast pointers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dorvale {

inline uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t ReadU64(const uint8_t* p) {
    return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

inline void WriteU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void WriteU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// True when [off, off + len) lies inside a buffer of `size` bytes; written so it cannot overflow.
inline bool InBounds(size_t size, size_t off, size_t len) {
    return off <= size && len <= size - off;
}

constexpr uint64_t kRecordNumberMask = 0xffffffffffffULL;

inline uint64_t RecordNumberOf(uint64_t fileReference) {
    return fileReference & kRecordNumberMask;
}

}  // namespace dorvale
