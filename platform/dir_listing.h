// Listing one folder at a time through descriptors relative to its parent: openat,
// getdents64 into a 64 KiB buffer, statx for each entry without following links.
// Nothing but folders is ever opened, and no path longer than one name is built below the root.
// Call order: OpenRootFolder or OpenFolderAt -> TFolderReader::ReadBatch (or ReadNames and
// StatNames) until it stops returning Entries -> TDirCalls::Close.
// Threading: the functions are reentrant; a TFolderReader reads on one thread at a time, and
// other threads may stat parts of its last read until the next.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dir_calls.h"

namespace dorvale {

struct TFolderEntry {
    std::string_view Name;  // bytes; valid until the next ReadBatch
    uint32_t Mode = 0;      // type and permission bits; only the type (from the listing) when !Stated
    bool Stated = false;
    bool MountRoot = false;     // the root of a mount (another file system or a bind mount)
    bool Compressed = false;
    bool LinkToFolder = false;  // a symbolic link whose target is a folder
    uint32_t LinkCount = 0;
    uint64_t Size = 0;
    uint64_t Blocks = 0;  // 512-byte units
    uint64_t Inode = 0;
    uint64_t Device = 0;
    int64_t MtimeSeconds = 0;
    uint32_t MtimeNanoseconds = 0;
};

// Opens the walk's root as the user named it (links in the path are followed). fd or -errno.
int OpenRootFolder(TDirCalls& calls, const char* path);
// Opens the folder `name` in `dirFd`; a link, a file or a device node is refused. fd or -errno.
int OpenFolderAt(TDirCalls& calls, int dirFd, const char* name);
// The open folder's own status (device, times). False when statx fails.
bool StatOpenFolder(TDirCalls& calls, int fd, TFolderEntry& out);

enum class TBatch { Entries, End, Failed };

// Receives one read's entries. Reserve comes first with upper bounds of what follows.
class TFolderVisitor {
public:
    virtual void Reserve(size_t entries, size_t nameBytes) = 0;
    virtual void Visit(const TFolderEntry& entry) = 0;

protected:
    ~TFolderVisitor() = default;
};

// One name of a read, not yet stated. Valid until the reader's next read.
struct TListedName {
    std::string_view Name;
    uint8_t Type = 0;  // d_type
};

class TFolderReader {
public:
    static constexpr size_t kBufferSize = 64 * 1024;

    explicit TFolderReader(TDirCalls& calls);

    // Reads the next batch of `fd`'s names, "." and ".." left out.
    TBatch ReadNames(int fd);
    const std::vector<TListedName>& Names() const { return FNames; }
    // -errno of the last read that came back Failed.
    int LastError() const { return FLastError; }
    // Stats names [begin, end) of the last read in `fd` and visits them. An entry that vanished
    // before it was stated is left out; one that could not be stated otherwise is visited with
    // Stated false and the listing's type. Several threads may stat parts of one read at once.
    void StatNames(int fd, size_t begin, size_t end, TFolderVisitor& visitor) const;
    // ReadNames, then StatNames over the whole read.
    TBatch ReadBatch(int fd, TFolderVisitor& visitor);

private:
    void StatEntry(int fd, TFolderEntry& entry, uint8_t listedType, bool& vanished) const;

    TDirCalls& FCalls;
    std::unique_ptr<uint8_t[]> FBuffer;
    std::vector<TListedName> FNames;
    int FLastError = 0;
};

}  // namespace dorvale
