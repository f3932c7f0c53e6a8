// A read-only FUSE file system serving one file, "image", from a backing file, whose reads
// fail with EIO in chosen byte ranges, as a disk with bad sectors does: a read starting in a
// bad range fails, one running into it stops in front of it. Direct I/O, so the page cache
// never answers for it.
//
// usage: faultfs BACKING MOUNTPOINT FROM:LENGTH... (runs in the foreground until unmounted)
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TBadRange {
    uint64_t From = 0;
    uint64_t To = 0;
};

int gBacking = -1;
uint64_t gSize = 0;
std::vector<TBadRange> gBad;
constexpr const char* kImage = "/image";

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, kImage) != 0) return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(gSize);
    return 0;
}

int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, kImage + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    if (std::strcmp(path, kImage) != 0) return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    fi->direct_io = 1;
    return 0;
}

int Read(const char*, char* buf, size_t size, off_t offset, fuse_file_info*) {
    const uint64_t from = static_cast<uint64_t>(offset);
    uint64_t end = from + size;
    for (const TBadRange& r : gBad) {
        if (from >= r.From && from < r.To) return -EIO;
        if (from < r.From && end > r.From) end = r.From;
    }
    const ssize_t got = ::pread(gBacking, buf, static_cast<size_t>(end - from), offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

bool ParseRange(const char* text, TBadRange& range) {
    char* rest = nullptr;
    range.From = std::strtoull(text, &rest, 0);
    if (*rest != ':') return false;
    range.To = range.From + std::strtoull(rest + 1, &rest, 0);
    return *rest == '\0' && range.To > range.From;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: faultfs BACKING MOUNTPOINT FROM:LENGTH...\n");
        return 2;
    }
    gBacking = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (gBacking < 0 || ::fstat(gBacking, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    gSize = static_cast<uint64_t>(st.st_size);
    for (int i = 3; i < argc; ++i) {
        TBadRange r;
        if (!ParseRange(argv[i], r)) {
            std::fprintf(stderr, "faultfs: not a range FROM:LENGTH: %s\n", argv[i]);
            return 2;
        }
        gBad.push_back(r);
    }
    fuse_operations ops {};
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.read = Read;
    std::string prog = argv[0];
    std::string mountPoint = argv[2];
    std::string foreground = "-f", single = "-s", option = "-o", options = "ro,fsname=faultfs";
    char* fuseArgv[] = {prog.data(), mountPoint.data(), foreground.data(), single.data(), option.data(),
                        options.data()};
    return fuse_main(6, fuseArgv, &ops, nullptr);
}
