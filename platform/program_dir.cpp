/*
 * Finds the running executable's folder through /proc, and tests whether a path is a runnable
 * regular file.
 */
#include "program_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace dorvale {

std::string ProgramDir() {
    char path[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string exe(path, static_cast<size_t>(n));
    const auto slash = exe.rfind('/');
    // For "/tool" the slash is at 0 and one character is kept, which gives "/" and not an empty
    // string.
    return slash == std::string::npos ? "." : exe.substr(0, slash == 0 ? 1 : slash);
}

bool IsProgramFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace dorvale
