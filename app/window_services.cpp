#include "window_services.h"

#include <QGuiApplication>

#include "elevation.h"
#include "settings_path.h"

namespace dorvale {

TWindowServices SystemWindowServices(const TArguments& args) {
    TWindowServices s;
    s.ListDrives = [] {
        const auto probe = SystemDriveProbe();
        return ListDrives(ReadMountInfo(), *probe);
    };
    s.IsAdministrator = [args](bool trustMarker) { return IsAdministrator(args, trustMarker); };
    s.DriveSpace = QueryDriveSpace;
    s.ShiftHeld = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
    s.SettingsPath = GetSettingsFilePath();
    s.RestartAsAdministrator = [args](const std::string& path) { return RestartAsAdministrator(path, args); };
    return s;
}

}  // namespace dorvale
