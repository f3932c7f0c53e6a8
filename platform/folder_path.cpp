/*
 * Makes a folder path absolute and rebuilds it from its parts, turning to the system only when a
 * ".." is among them.
 */
#include "folder_path.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace dorvale {

namespace {

std::string CurrentDirectory() {
    // getcwd allocates the buffer itself, so it is released with free.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        // "/a//./b/" leaves just "a" and "b".
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::string AbsoluteFolderPath(const std::string& path) {
    const std::string absolute = !path.empty() && path[0] == '/' ? path : CurrentDirectory() + "/" + path;
    const std::vector<std::string> parts = PathParts(absolute);
    for (const std::string& part : parts) {
        // ".." cannot be cancelled by text alone, since the part before it may be a link. If
        // realpath fails, the ".." parts stay in the result.
        if (part != "..") continue;
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(absolute.c_str(), nullptr), &std::free);
        if (real) return real.get();
        break;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

}  // namespace dorvale
