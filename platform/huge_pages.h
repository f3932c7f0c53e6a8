// Large, page-aligned blocks backed by transparent huge pages where the system allows:
// millions of small records then cost a few hundred page faults instead of tens of thousands.
#pragma once
#include <cstddef>

namespace dorvale {

constexpr size_t kHugePageSize = 2 * 1024 * 1024;

// Uninitialised storage of `size` bytes (rounded up to whole huge pages), or null.
void* AllocateLargeBlock(size_t size);
void FreeLargeBlock(void* block, size_t size);

}  // namespace dorvale
