#include "window_services.h"

#include "elevation.h"

namespace dorvale {

TWindowServices SystemWindowServices(const TArguments& args) {
    TWindowServices s;
    s.ListDrives = [] {
        const auto probe = SystemDriveProbe();
        return ListDrives(ReadMountInfo(), *probe);
    };
    s.IsAdministrator = [args](bool trustMarker) { return IsAdministrator(args, trustMarker); };
    s.DriveSpace = QueryDriveSpace;
    return s;
}

}  // namespace dorvale
