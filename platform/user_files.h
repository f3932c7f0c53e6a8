// Small files kept for the user (the settings file, the file-manager entries): read without
// following a link at their place, replaced whole through a temporary file in their own folder,
// their folders opened below a base without following links there. With an `owner` (root
// acting for the user pkexec names), a file is read only when it is theirs, files are written
// and folders made only inside folders of theirs, and whatever is made is given to them, so no
// root-owned entry is left among the user's files. Any thread.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

#include "pkexec_user.h"

namespace dorvale {

// A descriptor closed when it goes.
class TFolderFd {
public:
    explicit TFolderFd(int fd = -1) : FFd(fd) {}
    ~TFolderFd();
    TFolderFd(TFolderFd&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    TFolderFd& operator=(TFolderFd&& other) noexcept;
    TFolderFd(const TFolderFd&) = delete;
    TFolderFd& operator=(const TFolderFd&) = delete;
    int Get() const { return FFd; }
    explicit operator bool() const { return FFd >= 0; }

private:
    int FFd;
};

// The folder `base` + "/" + `below`, missing folders made (0700) when `create`. Links in
// `base`, a folder the user named, are followed; below it every part must be a real folder.
// Empty on failure, with `error` naming the folder and errno the reason (ELOOP or ENOTDIR for
// a link below `base`).
TFolderFd OpenUserFolder(const std::string& base, const std::string& below, bool create,
                         const std::optional<TFileOwner>& owner, std::string& error);

// The whole regular file at `path`; a missing file reads as empty. A link, anything but a
// regular file, and for an owner a file of someone else, are refused with `error`.
bool ReadUserFile(const std::string& path, const std::optional<TFileOwner>& owner, std::string& text,
                  std::string& error);

// Replaces `name` in `folder` with `text`, flushed to the disk before it is renamed over the
// old file, so a failure leaves the old one whole; a link at its place is replaced, not
// followed. `mode`: the new file's permissions; without one the old file's carry over (0644
// for a new file).
bool ReplaceUserFile(const TFolderFd& folder, const std::string& name, const std::string& text,
                     std::optional<mode_t> mode, const std::optional<TFileOwner>& owner, std::string& error);
// The same for a path, in its existing folder.
bool ReplaceUserFile(const std::string& path, const std::string& text, const std::optional<TFileOwner>& owner,
                     std::string& error);

}  // namespace dorvale
