/*
 * Picks the settings file's path by comparing the program's path with the install prefixes.
 * GetSettingsFilePath gathers the inputs, lets SettingsFilePathFor decide from its arguments
 * alone, without environment or disk, and then creates the folder if the result lies in the
 * configuration folder.
 */
#include "settings_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "process_launch.h"
#include "user_files.h"

namespace dorvale {

namespace {

const std::vector<std::string> kInstallPrefixes = {"/usr", "/usr/local", "/opt"};
constexpr const char* kUserFolder = "Dorvale3";

// A textual test that wants a slash right after the prefix: "/usr" matches "/usr/bin/x" but not
// "/usrx/y". The size check comes first to keep the index in range; prefixes must not end in a
// slash.
bool LiesUnder(const std::string& path, const std::string& prefix) {
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           path[prefix.size()] == '/';
}

// Only the last extension is replaced, and a leading dot is not one: "a.b.c" gives "a.b.ini",
// ".tool" gives ".tool.ini".
std::string WithIniExtension(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return (dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot)) + ".ini";
}

}  // namespace

std::string SettingsFilePathFor(const std::string& exe, const std::vector<std::string>& prefixes,
                                const std::string& configHome) {
    const auto slash = exe.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    const std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    if (!configHome.empty())
        for (const auto& prefix : prefixes)
            if (LiesUnder(exe, prefix)) return configHome + "/" + kUserFolder + "/" + WithIniExtension(name);
    return dir + "/Dorvale3.ini";
}

std::string UserConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored and the next source is tried.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? std::string(pw->pw_dir) + "/.config" : std::string();
}

void MakeSettingsFolders(const std::string& configHome, const std::string& below) {
    std::string ignored;
    OpenUserFolder(configHome, below, true, ElevatedForUser(), ignored);
}

bool IsInstalledProgram(const std::string& exe) {
    for (const auto& prefix : kInstallPrefixes)
        if (LiesUnder(exe, prefix)) return true;
    return false;
}

std::string GetSettingsFilePath() {
    const std::string configHome = UserConfigHome();
    const std::string path = SettingsFilePathFor(ProgramPath(), kInstallPrefixes, configHome);
    // rfind limited to position 0 tests whether the path starts with the folder.
    if (!configHome.empty() && path.rfind(configHome + "/", 0) == 0) MakeSettingsFolders(configHome, kUserFolder);
    return path;
}

}  // namespace dorvale
