/*
 * Lists a folder by parsing raw getdents64 records into names and then calling statx on each name
 * relative to the open folder. The names are views into the reader's buffer, so the next read
 * invalidates them. ReadNames must come before StatNames, which only reads the members and can
 * therefore run on several threads between two reads.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include "dir_listing.h"

namespace dorvale {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr unsigned kEntryMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE |
                                STATX_BLOCKS | STATX_MTIME;
constexpr int kNoFollow = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// linux_dirent64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name (NUL-terminated).
constexpr size_t kReclenAt = 16;
constexpr size_t kTypeAt = 18;
constexpr size_t kNameAt = 19;

// Copying the bytes avoids a misaligned or wrongly typed access into the byte buffer.
uint16_t HostU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t ModeOfListedType(uint8_t type) {
    switch (type) {
        case DT_DIR: return S_IFDIR;
        case DT_LNK: return S_IFLNK;
        case DT_REG: return S_IFREG;
        case DT_FIFO: return S_IFIFO;
        case DT_SOCK: return S_IFSOCK;
        case DT_CHR: return S_IFCHR;
        case DT_BLK: return S_IFBLK;
        default: return 0;
    }
}

void CopyStatus(const struct statx& sx, TFolderEntry& out) {
    out.Stated = true;
    out.Mode = sx.stx_mode;
    out.LinkCount = sx.stx_nlink;
    out.Size = sx.stx_size;
    out.Blocks = sx.stx_blocks;
    out.Inode = sx.stx_ino;
    out.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.MtimeSeconds = sx.stx_mtime.tv_sec;
    out.MtimeNanoseconds = sx.stx_mtime.tv_nsec;
    // An attribute counts only when the file system also reports it in the mask as supported;
    // otherwise a clear bit would say nothing.
    out.MountRoot = (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    out.Compressed = (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
}

}  // namespace

int OpenRootFolder(TDirCalls& calls, const char* path) {
    return calls.OpenAt(AT_FDCWD, path, kFolderOpenFlags);
}

int OpenFolderAt(TDirCalls& calls, int dirFd, const char* name) {
    return calls.OpenAt(dirFd, name, kFolderOpenFlags | O_NOFOLLOW);
}

bool StatOpenFolder(TDirCalls& calls, int fd, TFolderEntry& out) {
    struct statx sx {};
    // The empty name with AT_EMPTY_PATH asks about the descriptor itself. On failure `out` is left
    // as it was.
    if (calls.Statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kEntryMask, &sx) != 0) return false;
    CopyStatus(sx, out);
    return true;
}

TFolderReader::TFolderReader(TDirCalls& calls)
    : FCalls(calls), FBuffer(std::make_unique<uint8_t[]>(kBufferSize)) {}

void TFolderReader::StatEntry(int fd, TFolderEntry& entry, uint8_t listedType, bool& vanished) const {
    struct statx sx {};
    // Passing data() as a C string works because ReadNames keeps only names whose terminator lies
    // inside their record.
    const int rc = FCalls.Statx(fd, entry.Name.data(), kNoFollow, kEntryMask, &sx);
    vanished = rc == -ENOENT;
    if (rc != 0) {
        entry.Mode = ModeOfListedType(listedType);
        return;
    }
    CopyStatus(sx, entry);
    if (S_ISLNK(entry.Mode)) {
        // Only the target's type is asked for; the link is never entered.
        struct statx target {};
        // This call follows the link, so a dangling one fails and leaves LinkToFolder false.
        entry.LinkToFolder = FCalls.Statx(fd, entry.Name.data(), AT_NO_AUTOMOUNT, STATX_TYPE, &target) == 0 &&
                             S_ISDIR(target.stx_mode);
    }
}

TBatch TFolderReader::ReadNames(int fd) {
    FNames.clear();
    const long got = FCalls.GetDents64(fd, FBuffer.get(), kBufferSize);
    if (got < 0) {
        FLastError = static_cast<int>(got);
        return TBatch::Failed;
    }
    if (got == 0) return TBatch::End;
    // The calls can be replaced by an override, so a count larger than the buffer is cut to its
    // size before parsing.
    const size_t size = static_cast<size_t>(got) < kBufferSize ? static_cast<size_t>(got) : kBufferSize;
    const uint8_t* buf = FBuffer.get();
    // Each record length is checked against the bytes left, so `off` never passes `size` and the
    // subtraction cannot wrap.
    for (size_t off = 0; kNameAt <= size - off;) {
        const size_t reclen = HostU16(buf + off + kReclenAt);
        // A length of 19 or less leaves no room for a name, and zero would loop forever, so
        // parsing of this read stops there.
        if (reclen <= kNameAt || reclen > size - off) break;
        const char* name = reinterpret_cast<const char*>(buf + off + kNameAt);
        // With a record length of 24 there are 5 bytes for the name and its padding: "ab" gives 2,
        // and a result of 5 means that no terminator was found.
        const size_t nameLen = strnlen(name, reclen - kNameAt);
        const uint8_t listedType = buf[off + kTypeAt];
        off += reclen;
        if (nameLen == reclen - kNameAt) continue;  // not terminated inside its record
        if ((nameLen == 1 && name[0] == '.') || (nameLen == 2 && name[0] == '.' && name[1] == '.'))
            continue;
        FNames.push_back({std::string_view(name, nameLen), listedType});
    }
    // The batch may be empty, for example when it held only "." and "..", so callers go on until
    // End.
    return TBatch::Entries;
}

void TFolderReader::StatNames(int fd, size_t begin, size_t end, TFolderVisitor& visitor) const {
    size_t nameBytes = 0;
    for (size_t i = begin; i < end; ++i) nameBytes += FNames[i].Name.size();
    // Vanished entries are still counted here, which is why these are upper bounds.
    visitor.Reserve(end - begin, nameBytes);
    for (size_t i = begin; i < end; ++i) {
        TFolderEntry entry;
        entry.Name = FNames[i].Name;
        bool vanished = false;
        StatEntry(fd, entry, FNames[i].Type, vanished);
        if (!vanished) visitor.Visit(entry);
    }
}

TBatch TFolderReader::ReadBatch(int fd, TFolderVisitor& visitor) {
    const TBatch result = ReadNames(fd);
    if (result == TBatch::Entries) StatNames(fd, 0, FNames.size(), visitor);
    return result;
}

}  // namespace dorvale
