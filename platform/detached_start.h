// Starting programs for the user, detached, with an argument vector (never a shell) and a
// working folder given by its exact bytes. Running as root under pkexec, the program is
// started through runuser as the user who asked for the elevation (PKEXEC_UID), so files it
// creates and windows it opens belong to that user. Any thread.
#pragma once
#include <string>
#include <vector>

namespace dorvale {

// `argv` prefixed with "runuser -u <user> --" (a uid without a name: setpriv to it) when root
// was reached through pkexec; unchanged otherwise. `pkexecUid` and `euid` are the environment's and the process's.
std::vector<std::string> ForInvokingUser(const std::vector<std::string>& argv, const char* pkexecUid, unsigned euid);
std::vector<std::string> ForInvokingUser(const std::vector<std::string>& argv);

// Whether programs started for the user must change user first.
bool StartsAsOtherUser();

// Starts argv[0] (searched in PATH) in `folder` (empty: the current one) and does not wait for
// it. False with the reason when the folder cannot be entered or the program not executed.
bool StartDetached(const std::vector<std::string>& argv, const std::string& folder, std::string& failure);

}  // namespace dorvale
