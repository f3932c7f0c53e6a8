#include "settings_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pkexec_user.h"
#include "process_launch.h"

namespace dorvale {

namespace {

const std::vector<std::string> kInstallPrefixes = {"/usr", "/usr/local", "/opt"};

bool LiesUnder(const std::string& path, const std::string& prefix) {
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           path[prefix.size()] == '/';
}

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
            if (LiesUnder(exe, prefix)) return configHome + "/Dorvale3/" + WithIniExtension(name);
    return dir + "/Dorvale3.ini";
}

std::string UserConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? std::string(pw->pw_dir) + "/.config" : std::string();
}

std::optional<TFileOwner> InvokingUser() {
    const std::optional<uid_t> uid = ParsePkexecUid(std::getenv("PKEXEC_UID"));
    if (!uid) return std::nullopt;
    const passwd* pw = ::getpwuid(*uid);
    if (!pw) return std::nullopt;
    return TFileOwner{pw->pw_uid, pw->pw_gid};
}

void MakeSettingsFolders(const std::string& path) {
    const auto owner = InvokingUser();
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) == 0) {
            if (owner && ::chown(part.c_str(), owner->Uid, owner->Gid) != 0) return;
        } else if (errno != EEXIST) {
            return;
        }
        if (slash == std::string::npos) return;
    }
}

std::string GetSettingsFilePath() {
    const std::string configHome = UserConfigHome();
    const std::string path = SettingsFilePathFor(ProgramPath(), kInstallPrefixes, configHome);
    if (!configHome.empty() && path.rfind(configHome + "/", 0) == 0)
        MakeSettingsFolders(path.substr(0, path.rfind('/')));
    return path;
}

}  // namespace dorvale
