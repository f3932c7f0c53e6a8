/*
 * Builds real folder trees for the tests, walks them and reads the resulting tables. TTempTree
 * creates a unique folder, fills it through paths relative to it and deletes it in its destructor;
 * creation failures throw through Check, while removal ignores errors. RemoveTree hands an open
 * descriptor to RemoveContents, which empties the tree from the bottom up, and then removes the
 * top folder itself. The lookups build on each other: Find starts at RootOf and takes one Child
 * per path part, and Child filters ChildrenOf by name. Each lookup scans the whole list, so they
 * suit tests rather than large loops.
 */
#include "walk_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "names.h"

namespace dorvale::test {

namespace {

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::to_string(errno));
}

// Removes the files of the folder open at `fd`; returns its subfolders' names.
std::vector<std::string> RemoveFilesIn(int fd) {
    std::vector<std::string> subfolders;
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // the caller's `fd` stays open for unlinkat and openat.
    const int listing = ::dup(fd);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        return subfolders;
    }
    // Names are collected first and unlinked after the listing is closed, so the folder does not
    // change while it is being read. A symlink to a folder is not DT_DIR, so the link itself is
    // unlinked and its target left alone.
    std::vector<std::string> files;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        (e->d_type == DT_DIR ? subfolders : files).push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : files) ::unlinkat(fd, name.c_str(), 0);
    return subfolders;
}

// Depth first without recursion and with one descriptor open: a chain may be deeper than the
// stack or the descriptor limit allows. Climbs back through "..", which nothing moves here.
void RemoveContents(int dirFd) {
    // One frame per folder on the current path: its name within its parent, and the subfolders
    // still to visit. For "a/b" the frames grow to "", "a", "b"; then b is removed from a, and a
    // from the top.
    struct TFrame {
        std::string Name;
        std::vector<std::string> Subfolders;
    };
    // Takes over `dirFd`: it is closed here on every way out, so the caller must not use it again.
    int fd = dirFd;
    std::vector<TFrame> frames{{"", RemoveFilesIn(fd)}};
    for (;;) {
        if (!frames.back().Subfolders.empty()) {
            std::string name = std::move(frames.back().Subfolders.back());
            frames.back().Subfolders.pop_back();
            ::fchmodat(fd, name.c_str(), 0700, 0);
            // The mode was set just before so that a folder without read or search permission can
            // be opened. O_NOFOLLOW keeps the descent from leaving the tree through a symlink.
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A folder that cannot be opened may still be empty, so a plain removal is tried. Its
            // name is already off the list, so the loop moves on either way.
            if (sub < 0) {
                ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
                continue;
            }
            ::close(fd);
            fd = sub;
            frames.push_back({std::move(name), RemoveFilesIn(fd)});
            continue;
        }
        // The first frame is the starting folder, which has no name here; its removal is left to
        // RemoveTree.
        if (frames.size() == 1) break;
        // The parent must be opened before `fd` is closed, because ".." is resolved from it. The
        // frame is popped only after its name has served to remove the folder from the parent.
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (parent < 0) return;
        fd = parent;
        ::unlinkat(fd, frames.back().Name.c_str(), AT_REMOVEDIR);
        frames.pop_back();
    }
    ::close(fd);
}

}  // namespace

TTempTree::TTempTree() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the chosen name over the X's, so it needs a
    // string it can modify.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorvale-walk-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    FPath = pattern;
    ::chmod(FPath.c_str(), 0755);
}

TTempTree::~TTempTree() { RemoveTree(FPath); }

void TTempTree::Sync() const {
    const int fd = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(fd >= 0, "open " + FPath);
    // syncfs is Linux-specific and flushes the whole file system that holds the descriptor, not
    // just this folder.
    const int rc = ::syncfs(fd);
    ::close(fd);
    Check(rc == 0, "syncfs");
}

// Creates one level only, so parents have to be made first.
void TTempTree::Dir(const std::string& rel) const { Check(::mkdir(At(rel).c_str(), 0755) == 0, "mkdir " + rel); }

void TTempTree::File(const std::string& rel, size_t size) const {
    std::ofstream out(At(rel), std::ios::binary);
    // Real bytes are written rather than only a length being set, so the file is not one large
    // hole without blocks.
    out << std::string(size, 'x');
    Check(static_cast<bool>(out), "write " + rel);
}

// The target is stored as given, not resolved through At, so a relative one counts from the link's
// own folder and may point nowhere.
void TTempTree::Symlink(const std::string& target, const std::string& rel) const {
    Check(::symlink(target.c_str(), At(rel).c_str()) == 0, "symlink " + rel);
}

void TTempTree::HardLink(const std::string& existingRel, const std::string& rel) const {
    Check(::link(At(existingRel).c_str(), At(rel).c_str()) == 0, "link " + rel);
}

void TTempTree::Fifo(const std::string& rel) const { Check(::mkfifo(At(rel).c_str(), 0644) == 0, "mkfifo " + rel); }

void RemoveTree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) RemoveContents(fd);
    ::rmdir(path.c_str());
}

std::unique_ptr<TNTFS_FILES> Walk(const std::string& root, const TWalkOptions& options) {
    auto scan = TNTFS_FILES::CreateSlow(root, options);
    scan->ProcessMFTRecords(true);
    return scan;
}

std::string NameBytes(const TMFT_RECORD* r) {
    // The name is taken by its stored length, not up to a terminator; a null record or name gives
    // an empty string.
    return r && r->Filename ? Utf16ToBytes(std::u16string_view(r->Filename, r->FilenameLen)) : std::string();
}

std::vector<const TMFT_RECORD*> ChildrenOf(const TNTFS_FILES& scan, const TMFT_RECORD* parent) {
    std::vector<const TMFT_RECORD*> out;
    // Entries marked removed are included, which lets the tests look up a folder after its
    // removal.
    for (const TMFT_RECORD* r : scan.FileList())
        if (r && r->ParentMFTRec == parent) out.push_back(r);
    return out;
}

const TMFT_RECORD* Child(const TNTFS_FILES& scan, const TMFT_RECORD* parent, std::string_view name) {
    for (const TMFT_RECORD* r : ChildrenOf(scan, parent))
        if (NameBytes(r) == name) return r;
    return nullptr;
}

const TMFT_RECORD* RootOf(const TNTFS_FILES& scan) {
    for (const TMFT_RECORD* r : scan.FileList())
        if (r && !r->ParentMFTRec) return r;
    return nullptr;
}

const TMFT_RECORD* Find(const TNTFS_FILES& scan, const std::string& rel) {
    // An empty `rel` yields no parts and so returns the root; the first part without a match ends
    // the loop with null.
    const TMFT_RECORD* r = RootOf(scan);
    std::stringstream parts(rel);
    std::string part;
    while (r && std::getline(parts, part, '/')) r = Child(scan, r, part);
    return r;
}

std::string TableText(const TNTFS_FILES& scan) {
    std::ostringstream out;
    for (const TMFT_RECORD* r : scan.FileList()) {
        if (!r) {
            // A null slot gets its own line, so tables that differ only in where the gaps are do
            // not compare equal.
            out << "-\n";
            continue;
        }
        // Hexfloat writes the date without rounding, so even the smallest difference shows. Base
        // and float format are set back because they would otherwise persist in the stream.
        out << r->RecNo << ' ' << r->ParentRec << ' ' << (r->ParentMFTRec ? r->ParentMFTRec->RecNo : 0) << ' '
            << r->FileRecFlags << ' ' << std::hex << r->DOSAttrib << std::dec << ' ' << r->FileSize << ' '
            << r->AllocSize << ' ' << std::hexfloat << r->ModifiedDate << std::defaultfloat << ' ' << r->DoNotCountFlag << ' ' << NameBytes(r) << '\n';
    }
    return out.str();
}

}  // namespace dorvale::test
