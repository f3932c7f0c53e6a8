// A tmpfs mounted on a temporary folder for one test: a file system the test may mark with
// fanotify, or fill up, and unmount afterwards.
#pragma once
#include <sys/mount.h>

#include <string>

#include "temp_dir.h"

namespace dorvale {

// Empty Path() when it cannot be mounted (not root, no mount rights).
class TTmpfsMount {
public:
    explicit TTmpfsMount(const char* options = "size=64m") {
        if (FDir.Path().empty() || ::mount("tmpfs", FDir.Path().c_str(), "tmpfs", 0, options) != 0) return;
        FMounted = true;
    }
    ~TTmpfsMount() {
        if (FMounted) ::umount2(FDir.Path().c_str(), MNT_DETACH);
    }
    std::string Path() const { return FMounted ? FDir.Path() : std::string(); }
    std::string File(const std::string& name) const { return FDir.File(name); }

private:
    TTempDir FDir;
    bool FMounted = false;
};

}  // namespace dorvale
