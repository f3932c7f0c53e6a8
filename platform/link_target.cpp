#include "link_target.h"

#include <unistd.h>

#include <vector>

namespace dorvale {

std::string LinkTarget(const std::string& path) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        // A target as long as the buffer may have been cut.
        if (buffer.size() >= 65536) return {};
        buffer.resize(buffer.size() * 4);
    }
}

}  // namespace dorvale
