// What a shell command prints on its standard output, without its trailing newlines; empty
// when it cannot be started. For tests that ask system tools (losetup, mke2fs) for a name.
#pragma once
#include <cstdio>
#include <string>

namespace dorvale {

inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace dorvale
