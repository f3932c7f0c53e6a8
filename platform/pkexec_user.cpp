#include "pkexec_user.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace dorvale {

std::optional<uid_t> ParsePkexecUid(const char* text) {
    if (!text || *text < '0' || *text > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long uid = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || uid != static_cast<uid_t>(uid)) return std::nullopt;
    return static_cast<uid_t>(uid);
}

std::optional<TFileOwner> InvokingUser() {
    const std::optional<uid_t> uid = ParsePkexecUid(std::getenv("PKEXEC_UID"));
    if (!uid) return std::nullopt;
    const passwd* pw = ::getpwuid(*uid);
    // A uid without a name still is not root: its group by the same number, as a start for it drops to.
    if (!pw) return TFileOwner{*uid, static_cast<gid_t>(*uid)};
    return TFileOwner{pw->pw_uid, pw->pw_gid};
}

std::optional<TFileOwner> ElevatedForUser() {
    if (::geteuid() != 0) return std::nullopt;
    const auto user = InvokingUser();
    if (!user || user->Uid == 0) return std::nullopt;
    return user;
}

}  // namespace dorvale
