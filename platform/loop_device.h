// What a loop device reads from. Any thread.
#pragma once
#include <string>

namespace dorvale {

// Whether `file` (its links followed) is the file behind the loop device `device`, compared by
// the device and inode the loop driver holds, not by name. False when `device` is no bound
// loop device or `file` does not exist.
bool IsLoopBackingFile(const std::string& device, const std::string& file);

}  // namespace dorvale
