// The user behind an elevated copy: pkexec names them in PKEXEC_UID. Any thread.
#pragma once
#include <sys/types.h>

#include <optional>

namespace dorvale {

// PKEXEC_UID's text as a uid: decimal digits only, within uid_t; nothing for anything else.
std::optional<uid_t> ParsePkexecUid(const char* text);

}  // namespace dorvale
