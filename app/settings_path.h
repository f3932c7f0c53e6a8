// Where the settings file lies: "Dorvale3.ini" beside a portable program; for a program
// installed under /usr, /usr/local or /opt, $XDG_CONFIG_HOME/Dorvale3/<program name>.ini.
// Call GetSettingsFilePath on any thread; it may create the per-user folder.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace dorvale {

// The rule alone: `exe` is the program's absolute path, `configHome` the per-user
// configuration folder.
std::string SettingsFilePathFor(const std::string& exe, const std::vector<std::string>& prefixes,
                                const std::string& configHome);
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty when unknown
// (the portable rule then applies).
std::string UserConfigHome();
std::string GetSettingsFilePath();

// The user who started an elevated copy through pkexec (PKEXEC_UID, with that user's primary
// group): files and folders the copy creates for the settings are given to that user.
struct TFileOwner {
    uid_t Uid = 0;
    gid_t Gid = 0;
};
std::optional<TFileOwner> InvokingUser();
// Creates the folder and its missing parents, each given to InvokingUser when there is one.
void MakeSettingsFolders(const std::string& folder);

}  // namespace dorvale
