/*
 * Fills the window's service table with the real system calls. The paths and the installed test
 * are worked out once, here, while the function members do their work anew at each call.
 */
#include "window_services.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include "elevation.h"
#include "process_launch.h"
#include "program_dir.h"
#include "scan_history.h"
#include "settings_path.h"

namespace dorvale {

namespace {

// pkexec wants an absolute path: the reader beside the window, else the one in PATH.
std::string ReaderProgram() {
    const std::string beside = ProgramDir() + "/dorvale-cli";
    if (IsProgramFile(beside)) return beside;
    // findExecutable gives an empty string when nothing is found, which leaves MftReaderProgram
    // empty.
    return QStandardPaths::findExecutable("dorvale-cli").toStdString();
}

}  // namespace

TWindowServices SystemWindowServices(const TArguments& args) {
    TWindowServices s;
    s.ListDrives = [] {
        // The probe must live until ListDrives returns, since the call uses it by reference.
        const auto probe = SystemDriveProbe();
        return ListDrives(ReadMountInfo(), *probe);
    };
    // The arguments are captured by value, so the function stays valid after the caller's object
    // is gone.
    s.IsAdministrator = [args](bool trustMarker) { return IsAdministrator(args, trustMarker); };
    s.DriveSpace = QueryDriveSpace;
    s.ShiftHeld = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
    s.SettingsPath = GetSettingsFilePath();
    s.StateHome = UserStateHome();
    s.RestartAsAdministrator = [args](const std::string& path) { return RestartAsAdministrator(path, args); };
    s.MftReaderProgram = ReaderProgram();
    s.InstalledCopy = IsInstalledProgram(ProgramPath());
    return s;
}

}  // namespace dorvale
