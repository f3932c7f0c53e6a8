// What the main window asks of the system: the drives, the administrator test and drive
// space. Tests replace them; SystemWindowServices gives the real ones. UI thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cl_parameters.h"
#include "drives.h"

namespace dorvale {

struct TWindowServices {
    std::function<std::vector<TDrive>()> ListDrives;
    std::function<bool(bool trustMarker)> IsAdministrator;
    std::function<TDriveSpace(const std::string& mountPoint)> DriveSpace;
};

TWindowServices SystemWindowServices(const TArguments& args);

}  // namespace dorvale
