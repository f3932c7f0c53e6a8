// The user behind an elevated copy: pkexec names them in PKEXEC_UID. Any thread.
#pragma once
#include <sys/types.h>

#include <optional>

namespace dorvale {

// PKEXEC_UID's text as a uid: decimal digits only, within uid_t; nothing for anything else.
std::optional<uid_t> ParsePkexecUid(const char* text);

struct TFileOwner {
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// The user PKEXEC_UID names, with that user's primary group (a uid without a name: the group
// of that number); nothing when PKEXEC_UID names no uid.
std::optional<TFileOwner> InvokingUser();

// The invoking user while this process runs as root for someone else: what it reads and
// creates in that user's folders must be theirs. Nothing otherwise.
std::optional<TFileOwner> ElevatedForUser();

}  // namespace dorvale
