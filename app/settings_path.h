// Where the settings file lies: "Dorvale3.ini" beside a portable program; for a program
// installed under /usr, /usr/local or /opt, $XDG_CONFIG_HOME/Dorvale3/<program name>.ini.
// Call GetSettingsFilePath on any thread; it may create the per-user folder.
#pragma once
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

// Installed: `exe` (absolute) lies below /usr, /usr/local or /opt, where packages and
// `cmake --install` put it; a copy anywhere else (its build folder, an unpacked archive) is
// portable.
bool IsInstalledProgram(const std::string& exe);

// Creates `configHome`/`below` and its missing parents; below the configuration folder a link
// is not followed. An elevated copy makes folders only inside folders of the invoking user and
// gives them to that user.
void MakeSettingsFolders(const std::string& configHome, const std::string& below);

}  // namespace dorvale
