// Permanent removal of a scanned item and everything below it, relative to descriptors:
// a symbolic link is removed as a link and never followed, and no folder of another mount
// (another file system or a bind mount) is entered. Any thread; one removal per caller.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "scanned_item.h"

namespace dorvale {

// The calls of a removal, a seam so tests can make single steps fail.
class TRemoveCalls : public TDirCalls {
public:
    // What unlinkat returns, with -errno in place of -1.
    virtual int UnlinkAt(int dirFd, const char* name, int flags);
};

TRemoveCalls& SystemRemoveCalls();

struct TRemoveFailure {
    std::string Path;  // bytes
    std::string Why;
};

struct TRemoveProgress {
    std::atomic<uint64_t> Removed{0};  // names removed so far, read from any thread
    std::atomic<bool> Cancel{false};
};

// Removes the item when it is still what was scanned; appends what could not be removed.
// True when the item itself is gone.
bool RemoveScannedItem(const TScannedItem& item, std::vector<TRemoveFailure>& failures, TRemoveProgress& progress,
                       TRemoveCalls& calls = SystemRemoveCalls());

}  // namespace dorvale
