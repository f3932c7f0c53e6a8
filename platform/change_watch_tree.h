// Pieces the two change-watch back ends share: relative-path helpers (the monitor, too, joins
// reported names to the watched folder with AbsoluteOf), the walk that visits every folder of
// the watched tree (no symbolic links, no other file systems) and the read loop of a
// non-blocking notification descriptor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace dorvale {

std::string JoinRelative(const std::string& folder, const std::string& name);
// The folder `rel` below `root`, without doubling the "/" that a root "/" ends with.
std::string AbsoluteOf(const std::string& root, const std::string& rel);
// `path` is `prefix` or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& prefix);
std::string ParentOf(const std::string& path);
// A descriptor of the folder `rel` below `root`, or -1. Only `root` itself may be a link.
int OpenWatchedFolder(const std::string& root, const std::string& rel);

// Calls `visit` with each folder's relative path ("" for `root`) and an open descriptor of
// it, parents before children; a false answer ends the walk. Folders that cannot be opened
// are left out with their subtrees.
void WalkWatchedFolders(const std::string& root, const std::string& start,
                        const std::function<bool(const std::string& rel, int fd)>& visit);

// Reads the non-blocking `fd` until nothing more is ready, handing each read to `decode`.
// False when the descriptor failed or ended; `error` names why then.
bool ReadUntilEmpty(int fd, const std::function<void(const uint8_t* bytes, size_t size)>& decode,
                    std::string& error);

}  // namespace dorvale
