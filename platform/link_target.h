// The target a symbolic link names, as bytes, read without following it.
#pragma once
#include <string>

namespace dorvale {

// Empty when `path` is no symbolic link or cannot be read.
std::string LinkTarget(const std::string& path);

}  // namespace dorvale
