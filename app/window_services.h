// What the main window asks of the system: the drives, the administrator test, drive
// space, the keyboard's Shift state and the elevated relaunch. Tests replace them; SystemWindowServices gives the real ones. UI thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cl_parameters.h"
#include "drives.h"

namespace dorvale {

class TDirCalls;

struct TWindowServices {
    std::function<std::vector<TDrive>()> ListDrives;
    std::function<bool(bool trustMarker)> IsAdministrator;
    std::function<TDriveSpace(const std::string& mountPoint)> DriveSpace;
    // Whether Shift is held as a scan starts; null counts as not held.
    std::function<bool()> ShiftHeld;
    // The settings file; empty: the window keeps its design values and writes none.
    std::string SettingsPath;
    // The history of scans is kept below it (scan_history.h); empty: no history is kept.
    std::string StateHome;
    // Starts an elevated copy on `path`; true once it runs. Null counts as declined.
    std::function<bool(const std::string& path)> RestartAsAdministrator;
    // pkexec, started by this absolute path and never looked up in PATH.
    std::string PkexecPath = "/usr/bin/pkexec";
    // The one-shot MFT reader (dorvale-cli, absolute) that pkexec runs; empty where there is none.
    std::string MftReaderProgram;
    // The system calls of folder walks; null: the real ones. Must outlive the window.
    TDirCalls* WalkCalls = nullptr;
    // An installed copy (IsInstalledProgram) offers itself in the file manager unless the user
    // turned that off; any other copy only once the user turns it on.
    bool InstalledCopy = true;
};

TWindowServices SystemWindowServices(const TArguments& args);

}  // namespace dorvale
