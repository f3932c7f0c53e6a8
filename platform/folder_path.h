// The name a walk gives its root: the folder as given, made absolute and normalised.
// Reads the current directory; otherwise pure.
#pragma once
#include <string>

namespace dorvale {

// "/" stays "/"; "rel/x/" becomes "<cwd>/rel/x"; repeated "/" and "." parts are dropped.
// A path with ".." parts is resolved by the system (links included) when it exists.
std::string AbsoluteFolderPath(const std::string& path);

}  // namespace dorvale
