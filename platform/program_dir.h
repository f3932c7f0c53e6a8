// Where the running program lies (for files kept beside it, such as "upcase.dat").
#pragma once
#include <string>

namespace dorvale {

std::string ProgramDir();

}  // namespace dorvale
