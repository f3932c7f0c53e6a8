// Starting other programs and testing device access: the system calls behind elevation.
// Any thread.
#pragma once
#include <string>
#include <vector>

namespace dorvale {

// How a program started to take over went: it reported in, it ended first (with its exit
// status), or neither happened while we waited.
struct TReportWait {
    enum TKind { NotStarted, Reported, Ended, Silent } Kind = NotStarted;
    int ExitStatus = -1;  // for Ended: the status, or -1 when a signal ended it
    int Pid = -1;
};

// Starts argv[0] (searched in PATH) and waits up to `patienceMs` for it to call
// ReportStarted(`reportName`) or to end. A program still running is left running.
TReportWait StartAndAwaitReport(const std::vector<std::string>& argv, const std::string& reportName, int patienceMs);

// Tells the process waiting in StartAndAwaitReport(`reportName`) that this one runs; false
// when nobody listens under that name.
bool ReportStarted(const std::string& reportName);

// Whether `path` opens for reading.
bool CanOpenForReading(const std::string& path);

// The absolute path of the running program.
std::string ProgramPath();

}  // namespace dorvale
