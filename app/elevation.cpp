#include "elevation.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "process_launch.h"

namespace dorvale {

namespace {

constexpr const char* kReportVariable = "DORVALE_ELEVATION_REPORT";
// The polkit prompt waits for the user; this only bounds a copy that never reports.
constexpr int kReportPatienceMs = 5 * 60 * 1000;

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

std::string AdministratorTestDevice(const std::vector<TDrive>& drives) {
    for (const auto& d : drives)
        if (d.FileSystemName == "NTFS") return d.Device;
    for (const auto& d : drives)
        if (d.MountPoint == "/") return d.Device;
    return {};
}

bool IsAdministratorFor(const TArguments& args, bool trustMarker, const std::vector<TDrive>& drives,
                        const std::function<bool(const std::string&)>& canOpen) {
    if (trustMarker && GetSwitchValue(args, "runningas", "") == "1") return true;
    const std::string device = AdministratorTestDevice(drives);
    return !device.empty() && canOpen(device);
}

bool IsAdministrator(const TArguments& args, bool trustMarker) {
    const auto probe = SystemDriveProbe();
    return IsAdministratorFor(args, trustMarker, ListDrives(ReadMountInfo(), *probe), CanOpenForReading);
}

TArguments ElevatedRelaunchCommand(const std::string& exe, const std::string& path,
                                   const TArguments& args, const std::string& reportName,
                                   const std::function<const char*(const char*)>& getenv) {
    // By absolute paths: the caller's PATH must not choose what asks for root or what it runs.
    TArguments command = {"/usr/bin/pkexec", "/usr/bin/env"};
    // The user's folders too, so the elevated copy reads and writes the user's settings.
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        if (const char* value = getenv(name)) command.push_back(std::string(name) + "=" + value);
    command.push_back(std::string(kReportVariable) + "=" + reportName);
    command.push_back(exe);
    // The elevated copy starts in another folder, so a relative path would change meaning.
    if (!path.empty()) command.push_back(Absolute(path));
    for (const auto& s : GetRelaunchSwitches(args)) command.push_back(s);
    command.push_back("--runningas");
    return command;
}

bool RestartAsAdministrator(const std::string& path, const TArguments& args) {
    const std::string report = "DorvaleElevated-" + std::to_string(::getpid());
    const auto command =
        ElevatedRelaunchCommand(ProgramPath(), path, args, report, [](const char* n) { return std::getenv(n); });
    return StartAndAwaitReport(command, report, kReportPatienceMs).Kind == TReportWait::Reported;
}

void ReportElevatedStart() {
    if (const char* report = std::getenv(kReportVariable)) ReportStarted(report);
}

}  // namespace dorvale
