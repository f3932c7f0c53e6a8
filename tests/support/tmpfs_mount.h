// A tmpfs mounted on a temporary folder for one test: a file system the test may mark with
// fanotify and unmount afterwards.
#pragma once
#include <sys/mount.h>

#include <string>

#include "temp_dir.h"

namespace dorvale {

// Empty Path() when it cannot be mounted (not root, no mount rights).
class TTmpfsMount {
public:
    TTmpfsMount() {
        if (FDir.Path().empty() || ::mount("tmpfs", FDir.Path().c_str(), "tmpfs", 0, "size=64m") != 0) return;
        FMounted = true;
    }
    ~TTmpfsMount() {
        if (FMounted) ::umount2(FDir.Path().c_str(), MNT_DETACH);
    }
    std::string Path() const { return FMounted ? FDir.Path() : std::string(); }

private:
    TTempDir FDir;
    bool FMounted = false;
};

}  // namespace dorvale
