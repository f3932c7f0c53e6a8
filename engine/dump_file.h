// What marks a file as an MFT dump written by this program.
#pragma once
#include <string>

namespace dorvale {

class TByteSource;

// Whether the file ends with the "VOLDATA" geometry trailer. False with the system's message
// in `failure` when the trailer cannot be read.
bool EndsWithDumpTrailer(TByteSource& file, std::string& failure);

}  // namespace dorvale
