#include "window_services.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <unistd.h>

#include "elevation.h"
#include "program_dir.h"
#include "scan_plan.h"
#include "settings_path.h"

namespace dorvale {

namespace {

bool IsProgram(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// pkexec wants an absolute path: the reader beside the window, else the one in PATH.
std::string ReaderProgram() {
    const std::string beside = ProgramDir() + "/dorvale-cli";
    if (IsProgram(beside)) return beside;
    return QStandardPaths::findExecutable("dorvale-cli").toStdString();
}

}  // namespace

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
    const std::string reader = ReaderProgram();
    if (IsProgram(reader) && !QStandardPaths::findExecutable("pkexec").isEmpty())
        s.MftReaderCommand = [reader](const std::string& device) { return MftReaderCommand(reader, device); };
    return s;
}

}  // namespace dorvale
