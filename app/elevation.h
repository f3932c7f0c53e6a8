// The administrator test and the elevated relaunch through pkexec.
// Any thread; RestartAsAdministrator returns as soon as pkexec has been started.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cl_parameters.h"
#include "drives.h"

namespace dorvale {

// The device whose opening decides: that of the first NTFS drive, else the one mounted at "/".
std::string AdministratorTestDevice(const std::vector<TDrive>& drives);

// With `trustMarker`, an instance started with --runningas counts as administrator untested.
bool IsAdministratorFor(const TArguments& args, bool trustMarker, const std::vector<TDrive>& drives,
                        const std::function<bool(const std::string&)>& canOpen);
bool IsAdministrator(const TArguments& args, bool trustMarker);

// pkexec env DISPLAY=… XAUTHORITY=… WAYLAND_DISPLAY=… <exe> [<path>] <switches…> --runningas;
// `getenv` supplies the display variables (unset ones are left out).
TArguments ElevatedRelaunchCommand(const std::string& exe, const std::string& path,
                                   const TArguments& args,
                                   const std::function<const char*(const char*)>& getenv);
// False when pkexec could not be started at all.
bool RestartAsAdministrator(const std::string& path, const TArguments& args);

}  // namespace dorvale
