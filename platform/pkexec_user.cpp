#include "pkexec_user.h"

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

}  // namespace dorvale
