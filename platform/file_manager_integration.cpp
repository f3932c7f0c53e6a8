#include "file_manager_integration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "desktop_entry_text.h"
#include "fd_output.h"

namespace dorvale {

namespace {

struct TIntegrationFile {
    const char* Path;  // below the data home
    std::string (*Text)(const std::string& programPath);
    mode_t Mode;  // KDE runs only service menus marked executable
};

const TIntegrationFile kFiles[] = {
    {"applications/dorvale-folder.desktop", FolderEntryText, 0644},
    {"kio/servicemenus/dorvale.desktop", ServiceMenuText, 0755},
    {"nautilus/scripts/Dorvale", FilesScriptText, 0755},
};

std::string Failure(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// New folders of the data home are private, as the base-directory rules ask.
bool MakeFolders(const std::string& path, std::string& error) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return error = Failure("Could not create", folder, errno), false;
    }
    return true;
}

// errno of the first failure, else 0; the descriptor is closed either way.
int WriteAndClose(int fd, const std::string& text, mode_t mode) {
    int error = WriteFully(fd, text.data(), text.size());
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Written beside the target and renamed over it, so a reader never sees half a file and a
// link at the target is replaced, not followed.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string& error) {
    if (!MakeFolders(path, error)) return false;
    const std::string temporary = path + ".new-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return error = Failure("Could not create", temporary, errno), false;
    int e = WriteAndClose(fd, text, mode);
    if (e == 0 && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (e == 0) e = errno;
    ::unlink(temporary.c_str());
    return error = Failure("Could not write", path, e), false;
}

}  // namespace

std::string DataHome(const std::function<const char*(const char*)>& getenv) {
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return data;
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

std::vector<std::string> IntegrationFiles(const std::string& dataHome) {
    std::vector<std::string> paths;
    for (const auto& file : kFiles) paths.push_back(dataHome + "/" + file.Path);
    return paths;
}

bool UpdateFileManagerIntegration(bool enable, const std::string& programPath, const std::string& dataHome,
                                  std::string& error) {
    if (dataHome.empty()) return error = "Neither XDG_DATA_HOME nor HOME names a folder", false;
    for (const auto& file : kFiles) {
        const std::string path = dataHome + "/" + file.Path;
        if (!enable) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
                return error = Failure("Could not remove", path, errno), false;
            continue;
        }
        const std::string text = file.Text(programPath);
        if (text.empty()) return error = "The program's path cannot be written into " + path, false;
        if (!ReplaceFile(path, text, file.Mode, error)) return false;
    }
    return true;
}

}  // namespace dorvale
