/*
 * Chooses the back end for a folder watch. A caller's own opener comes first, then an explicitly
 * requested back end; Auto tries fanotify only if the process holds the needed capability, and
 * otherwise falls back to inotify.
 */
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "change_watch.h"
#include "change_watch_backends.h"

namespace dorvale {

bool MayMarkFileSystems() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Capabilities come in 32-bit words: CAP_SYS_ADMIN is 21, so this tests bit 21 of word 0.
    return (data[CAP_SYS_ADMIN / 32].effective & (1u << (CAP_SYS_ADMIN % 32))) != 0;
}

std::unique_ptr<TChangeWatch> OpenChangeWatch(const std::string& folder, const TWatchOptions& options,
                                              std::string& error) {
    if (options.Open) return options.Open(folder, error);
    if (options.Backend == TWatchBackend::Fanotify) return OpenFanotifyWatch(folder, options, error);
    if (options.Backend == TWatchBackend::Auto && MayMarkFileSystems()) {
        // A file system that cannot be marked (no file handles, no fsid) is watched folder by folder.
        if (auto watch = OpenFanotifyWatch(folder, options, error)) return watch;
        // Drops fanotify's message, so a successful fallback leaves no error behind.
        error.clear();
    }
    return OpenInotifyWatch(folder, options, error);
}

}  // namespace dorvale
