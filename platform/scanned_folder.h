// A scanned folder opened for a walk of its own: reached from the scanned root as
// OpenScannedItem reaches any item, then held by a descriptor, so the walk lists that very
// folder whatever happens to the path meanwhile. Any thread.
#pragma once
#include <cstdint>
#include <string>

#include "dir_calls.h"
#include "scanned_item.h"

namespace dorvale {

struct TOpenedFolder {
    int Fd = -1;  // O_PATH; the caller closes it
    int64_t ModifiedSeconds = 0;
    uint32_t ModifiedNanoseconds = 0;
};

// False with the reason when the folder is no longer what the scan found there.
bool OpenScannedFolder(TDirCalls& calls, const TScannedItem& folder, TOpenedFolder& opened, std::string& why);

// The path that opens the descriptor's own node again, for callers that take paths.
std::string DescriptorPath(int fd);

}  // namespace dorvale
