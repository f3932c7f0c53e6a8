// Parsing /proc/self/mountinfo. Pure text processing plus one reader.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace dorvale {

struct TMountEntry {
    int MountId = 0;
    int ParentId = 0;
    unsigned Major = 0;
    unsigned Minor = 0;
    std::string Root;        // the part of the file system mounted here ("/" unless a bind mount)
    std::string MountPoint;  // octal escapes decoded
    std::string FsType;
    std::string Source;
    std::string SuperOptions;
};

std::vector<TMountEntry> ParseMountInfo(const std::string& text);
std::vector<TMountEntry> ReadMountInfo();

// The entry mounted exactly at `path` (the last one mounted wins), or null.
const TMountEntry* FindMountAt(const std::vector<TMountEntry>& mounts, const std::string& path);

// File-system types that may hold NTFS: ntfs, ntfs3, and the FUSE types ntfs-3g uses.
bool MayBeNtfsMount(const TMountEntry& entry);

// The mount whose mount point is `folder` (relative parts and links resolved) when it may
// hold a whole NTFS volume, not a bind mount of part of one; its MountPoint is the resolved path.
std::optional<TMountEntry> FindNtfsMount(const std::vector<TMountEntry>& mounts, const std::string& folder);
std::optional<TMountEntry> FindNtfsMount(const std::string& folder);

}  // namespace dorvale
