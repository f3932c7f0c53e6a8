/*
 * Opens folders one path part at a time, each relative to the descriptor of the one before, and
 * reads or replaces small files. Ownership is tested with fstat on the open descriptor, so the
 * answer concerns the very object used next, not whatever the path names later. A replacement runs
 * in a fixed order: owner check, temporary file, permissions and owner, text, sync, rename, folder
 * sync. Failures reach the caller as a text, and from the folder functions through errno as well.
 */
#include "user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "byte_source.h"
#include "fd_output.h"
#include "temporary_output.h"

namespace dorvale {

namespace {

constexpr const char* kNotTheirs = "Belongs to another user";

bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// Without an owner everything passes; with one, a failing fstat counts as not owned. Only the user
// id is compared, not the group.
bool OwnedBy(int fd, const std::optional<TFileOwner>& owner) {
    struct stat st {};
    return !owner || (::fstat(fd, &st) == 0 && st.st_uid == owner->Uid);
}

// Made by root for the user: given to them at once, or taken away again.
TFolderFd MakeFolderIn(int parent, const std::string& name, const std::optional<TFileOwner>& owner) {
    // EnterParts words EACCES together with an owner as kNotTheirs, which is why this errno is
    // chosen.
    if (!OwnedBy(parent, owner)) return errno = EACCES, TFolderFd();
    const bool made = ::mkdirat(parent, name.c_str(), 0700) == 0;
    // EEXIST means that something took the name after the caller's openat found none; the open
    // below then decides whether it is a folder.
    if (!made && errno != EEXIST) return TFolderFd();
    TFolderFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A folder that was already there keeps its owner; only one made by this call is handed over.
    if (!folder || !made || !owner) return folder;
    if (::fchown(folder.Get(), owner->Uid, owner->Gid) == 0) return folder;
    const int error = errno;
    // Emptied now, so that its close cannot run after errno has been restored.
    folder = TFolderFd();
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    return errno = error, TFolderFd();
}

// Enters each part of `parts` below `folder`; `follow`: links among them are followed.
bool EnterParts(TFolderFd& folder, std::string& walked, const std::string& parts, bool follow, bool create,
                const std::optional<TFileOwner>& owner, std::string& error) {
    size_t from = 0;
    while (from <= parts.size()) {
        size_t end = parts.find('/', from);
        if (end == std::string::npos) end = parts.size();
        const std::string name = parts.substr(from, end - from);
        from = end + 1;
        // Leading, doubled and trailing slashes give empty parts: "/a//b/" enters just a and b.
        // Empty `parts` leaves `folder` as it came.
        if (name.empty() || name == ".") continue;
        // The separator is added only where one is missing: "/" becomes "/a" and then "/a/b",
        // while a relative walk starts with "a".
        walked += (walked.empty() || walked.back() == '/' ? "" : "/") + name;
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
        TFolderFd next(::openat(folder.Get(), name.c_str(), flags));
        if (!next && errno == ENOENT && create) next = MakeFolderIn(folder.Get(), name, owner);
        if (!next) {
            // Saved first, because building the message may change errno, which callers are
            // promised.
            const int reason = errno;
            Fail(error, "Could not open " + walked + ": " + (reason == EACCES && owner ? kNotTheirs : SystemMessage(reason)));
            errno = reason;
            return false;
        }
        // The move closes the parent's descriptor, so one folder is held open between steps.
        folder = std::move(next);
    }
    return true;
}

// "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link or anything else that is not a regular file counts as no old file and gives 0644. The
// mask strips the file type bits that st_mode also carries.
mode_t ModeOf(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
               ? (st.st_mode & 07777)
               : 0644;
}

// errno of the first failure, else 0.
int WriteWhole(int fd, const std::string& text, mode_t mode, const std::optional<TFileOwner>& owner) {
    // fchmod is not subject to the umask, so the file gets exactly `mode`. Both calls come before
    // the text, so no content is written if either fails.
    if (::fchmod(fd, mode) != 0 || (owner && ::fchown(fd, owner->Uid, owner->Gid) != 0)) return errno;
    return WriteFully(fd, text.data(), text.size());
}

}  // namespace

TFolderFd::~TFolderFd() {
    if (FFd >= 0) ::close(FFd);
}

TFolderFd& TFolderFd::operator=(TFolderFd&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and lose it.
    if (this != &other) {
        if (FFd >= 0) ::close(FFd);
        FFd = other.FFd;
        other.FFd = -1;
    }
    return *this;
}

TFolderFd OpenUserFolder(const std::string& base, const std::string& below, bool create,
                         const std::optional<TFileOwner>& owner, std::string& error) {
    const bool absolute = !base.empty() && base[0] == '/';
    TFolderFd folder(::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string walked = absolute ? "/" : "";
    if (!folder) {
        const int reason = errno;
        Fail(error, "Could not open " + base + ": " + SystemMessage(reason));
        errno = reason;
        return TFolderFd();
    }
    // `walked` carries on from the first call into the second, so an error below the base still
    // names the path from its start.
    if (!EnterParts(folder, walked, base, true, create, owner, error) ||
        !EnterParts(folder, walked, below, false, create, owner, error))
        return TFolderFd();
    return folder;
}

bool ReadUserFile(const std::string& path, const std::optional<TFileOwner>& owner, std::string& text,
                  std::string& error) {
    text.clear();
    // Not blocking, so a FIFO at the file's place is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return true;
    if (fd < 0) return Fail(error, errno == ELOOP ? "A symbolic link, not followed" : SystemMessage(errno));
    struct stat st {};
    // Refusals are collected here instead of returned, so that every path past the open reaches
    // the one close.
    std::string refusal;
    if (::fstat(fd, &st) != 0) refusal = SystemMessage(errno);
    else if (!S_ISREG(st.st_mode)) refusal = "Not a regular file";
    else if (owner && st.st_uid != owner->Uid) refusal = kNotTheirs;
    char buffer[16384];
    ssize_t n = 0;
    while (refusal.empty() && (n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refusal = SystemMessage(errno);
        else text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (refusal.empty()) return true;
    // Text read before a failing read is discarded, so an error never comes with half a file.
    text.clear();
    return Fail(error, refusal);
}

bool ReplaceUserFile(const TFolderFd& folder, const std::string& name, const std::string& text,
                     std::optional<mode_t> mode, const std::optional<TFileOwner>& owner, std::string& error) {
    if (!OwnedBy(folder.Get(), owner)) return Fail(error, std::string("The folder: ") + kNotTheirs);
    TTemporaryOutput file;
    if (!file.Create(folder.Get(), name)) return Fail(error, SystemMessage(errno));
    // The old permissions are looked up while the old file still has its name; after Publish they
    // would be those of the new file.
    int failure = WriteWhole(file.Descriptor(), text, mode ? *mode : ModeOf(folder.Get(), name), owner);
    if (failure == 0) failure = file.SyncAndClose();
    if (failure == 0) failure = file.Publish(name, true);
    if (failure != 0) return Fail(error, SystemMessage(failure));
    // The rename itself reaches the disk only with its folder.
    ::fsync(folder.Get());
    return true;
}

bool ReplaceUserFile(const std::string& path, const std::string& text, const std::optional<TFileOwner>& owner,
                     std::string& error) {
    // From here the folder is a descriptor, so the mode lookup, the temporary file and the rename
    // share one folder even if its path is renamed meanwhile.
    const TFolderFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return Fail(error, SystemMessage(errno));
    return ReplaceUserFile(folder, NameOf(path), text, std::nullopt, owner, error);
}

}  // namespace dorvale
