/*
 * Maps and unmaps blocks of whole huge pages that start on a huge-page boundary.
 */
#include <sys/mman.h>

#include <cstdint>

#include "huge_pages.h"

namespace dorvale {

namespace {
// 3 MiB becomes 4 MiB.
size_t RoundUp(size_t size) { return (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize; }
}  // namespace

void* AllocateLargeBlock(size_t size) {
    const size_t bytes = RoundUp(size);
    // Over-allocate by one huge page so the block can start on a huge-page boundary.
    void* raw = ::mmap(nullptr, bytes + kHugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    // For a 2 MiB block mapped at 5 MiB, the mapping ends at 9; the block starts at 6, and 5 to 6
    // and 8 to 9 are given back.
    const uintptr_t aligned = (start + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t end = start + bytes + kHugePageSize;
    if (end > aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, size_t size) {
    // Rounds as the allocation did, so the caller must pass the same size.
    if (block) ::munmap(block, RoundUp(size));
}

}  // namespace dorvale
