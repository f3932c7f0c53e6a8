// The administrator test and the elevated relaunch through pkexec.
// Any thread; RestartAsAdministrator returns once the elevated copy reported that it runs,
// or pkexec ended without it (declined, no polkit agent, not allowed).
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

// pkexec env DISPLAY=… XAUTHORITY=… WAYLAND_DISPLAY=… HOME=… XDG_CONFIG_HOME=… XDG_DATA_HOME=…
// XDG_CACHE_HOME=… XDG_RUNTIME_DIR=… DORVALE_ELEVATION_REPORT=<report> <exe> [<path>]
// <switches…> --runningas; `getenv` supplies the variables (unset ones are left out),
// `reportName` the name the copy reports its start under.
TArguments ElevatedRelaunchCommand(const std::string& exe, const std::string& path,
                                   const TArguments& args, const std::string& reportName,
                                   const std::function<const char*(const char*)>& getenv);
// True only when the elevated copy reported that it started.
bool RestartAsAdministrator(const std::string& path, const TArguments& args);
// In an elevated copy: tells the relaunching process that it runs. Elsewhere does nothing.
void ReportElevatedStart();

}  // namespace dorvale
