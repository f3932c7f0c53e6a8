// Starting other programs and testing device access: the system calls behind elevation.
// Any thread.
#pragma once
#include <string>
#include <vector>

namespace dorvale {

// Starts argv[0] (searched in PATH) with the argument vector and does not wait for it
// (meant for a process that ends soon after: the child is not reaped).
// False when the program could not be started at all.
bool StartDetached(const std::vector<std::string>& argv);

// Whether `path` opens for reading.
bool CanOpenForReading(const std::string& path);

// The absolute path of the running program.
std::string ProgramPath();

}  // namespace dorvale
