// Where the running program lies (for files kept beside it, such as "upcase.dat"), and
// whether a program can be run.
#pragma once
#include <string>

namespace dorvale {

std::string ProgramDir();

// Whether `path` names a file this process may run.
bool IsProgramFile(const std::string& path);

}  // namespace dorvale
