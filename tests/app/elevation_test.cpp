/*
 * Checks how the program decides that it has administrator rights, how it builds the command for
 * its elevated copy, and how it waits for that copy to report. The first two are tested with
 * made-up drives and environments passed in as functions, so no device is opened and pkexec is not
 * run. The waiting is tested with real child processes.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "elevation.h"
#include "process_launch.h"

namespace dorvale {
namespace {

TDrive Drive(const char* mountPoint, const char* device, const char* fs) {
    TDrive d;
    d.MountPoint = mountPoint;
    d.Device = device;
    d.FileSystemName = fs;
    d.Kind = TDriveKind::Fixed;
    return d;
}

TEST(Administrator, OpensTheFirstNtfsDeviceElseTheRootDevice) {
    std::vector<std::string> opened;
    // Records the devices asked for, so the test can check which were tried as well as the answer.
    const auto canOpen = [&](const std::string& device) {
        opened.push_back(device);
        return device == "/dev/sdb1";
    };
    const std::vector<TDrive> withNtfs = {Drive("/", "/dev/sda2", "ext4"), Drive("/mnt/win", "/dev/sdb1", "NTFS"),
                                          Drive("/mnt/old", "/dev/sdc1", "NTFS")};
    EXPECT_TRUE(IsAdministratorFor({"dorvale"}, true, withNtfs, canOpen));
    EXPECT_FALSE(IsAdministratorFor({"dorvale"}, true, {Drive("/", "/dev/sda2", "ext4")}, canOpen));
    // One device per call: the first NTFS one, with /dev/sdc1 left alone, and then the device of
    // the root folder where no NTFS drive exists.
    EXPECT_EQ(opened, (std::vector<std::string>{"/dev/sdb1", "/dev/sda2"}));
    // With no drives there is nothing to open, which counts as no rights.
    EXPECT_FALSE(IsAdministratorFor({"dorvale"}, true, {}, canOpen));
}

TEST(Administrator, TheRelaunchMarkerCountsOnlyWhereTrusted) {
    // No device opens, so a true result can come only from the marker. It counts when bare or with
    // the value 1, and only if the third argument allows it.
    const auto never = [](const std::string&) { return false; };
    const std::vector<TDrive> drives = {Drive("/", "/dev/sda2", "ext4")};
    EXPECT_TRUE(IsAdministratorFor({"dorvale", "--runningas"}, true, drives, never));
    EXPECT_TRUE(IsAdministratorFor({"dorvale", "--RunningAs=1"}, true, drives, never));
    EXPECT_FALSE(IsAdministratorFor({"dorvale", "--runningas=yes"}, true, drives, never));
    EXPECT_FALSE(IsAdministratorFor({"dorvale", "--runningas"}, false, drives, never));
}

TEST(Relaunch, PassesTheDisplayThroughEnvAndEverySwitch) {
    const std::map<std::string, std::string> env = {{"DISPLAY", ":0"}, {"XAUTHORITY", "/home/ann/.Xauthority"}};
    // Returns null for an unset variable, as the real getenv does; the pointers stay valid because
    // the map outlives the calls.
    const auto getenv = [&](const char* name) -> const char* {
        const auto found = env.find(name);
        return found == env.end() ? nullptr : found->second.c_str();
    };
    const TArguments args = {"dorvale", "/data/my photos", "--x=1", "--admin"};
    // The folder comes from its own parameter and appears once, since plain arguments are not
    // copied from the old command line. With its space it stays one element. The variables go
    // through env because pkexec starts programs with a reduced environment.
    EXPECT_EQ(ElevatedRelaunchCommand("/opt/dorvale/bin/dorvale", "/data/my photos", args, "R1", getenv),
              (TArguments{"/usr/bin/pkexec", "/usr/bin/env", "DISPLAY=:0", "XAUTHORITY=/home/ann/.Xauthority",
                          "DORVALE_ELEVATION_REPORT=R1", "/opt/dorvale/bin/dorvale", "/data/my photos", "--x=1",
                          "--admin", "--runningas"}));
    EXPECT_EQ(ElevatedRelaunchCommand("/usr/bin/dorvale", "", {"dorvale"}, "R2", getenv),
              (TArguments{"/usr/bin/pkexec", "/usr/bin/env", "DISPLAY=:0", "XAUTHORITY=/home/ann/.Xauthority",
                          "DORVALE_ELEVATION_REPORT=R2", "/usr/bin/dorvale", "--runningas"}));
}

TEST(Relaunch, PassesTheUsersFoldersSoTheElevatedCopyKeepsTheUsersSettings) {
    // LD_PRELOAD must not be passed on, and unset variables such as DISPLAY are left out instead
    // of being passed empty.
    const std::map<std::string, std::string> env = {
        {"HOME", "/home/ann"},           {"XDG_CONFIG_HOME", "/home/ann/cfg"}, {"XDG_DATA_HOME", "/home/ann/data"},
        {"XDG_CACHE_HOME", "/home/ann/c"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"LD_PRELOAD", "/tmp/x.so"}};
    const auto getenv = [&](const char* name) -> const char* {
        const auto found = env.find(name);
        return found == env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(ElevatedRelaunchCommand("/usr/bin/dorvale", "", {"dorvale"}, "R3", getenv),
              (TArguments{"/usr/bin/pkexec", "/usr/bin/env", "HOME=/home/ann", "XDG_CONFIG_HOME=/home/ann/cfg",
                          "XDG_DATA_HOME=/home/ann/data", "XDG_CACHE_HOME=/home/ann/c",
                          "XDG_RUNTIME_DIR=/run/user/1000", "DORVALE_ELEVATION_REPORT=R3", "/usr/bin/dorvale",
                          "--runningas"}));
}

// Real processes: pkexec's refusals end it with 126 or 127, and a copy that runs reports in.
TEST(Relaunch, WaitingEndsOnAReportOrWhenTheProgramEnds) {
    // The process id keeps test runs at the same time from sharing a report name.
    const std::string name = "DorvaleTestReport-" + std::to_string(::getpid());
    // Status 0 is tried too: a program that ends without reporting counts as ended even if it
    // succeeded.
    for (int status : {126, 127, 0}) {
        const TReportWait ended =
            StartAndAwaitReport({"sh", "-c", "exit " + std::to_string(status)}, name, 60'000);
        EXPECT_EQ(ended.Kind, TReportWait::Ended);
        EXPECT_EQ(ended.ExitStatus, status);
    }
    // A program that cannot be started is told apart from one that ends with 127.
    EXPECT_EQ(StartAndAwaitReport({"/nonexistent/pkexec"}, name, 60'000).Kind, TReportWait::NotStarted);

    // Stands in for the copy: it reports once someone listens.
    std::thread copy([&name] {
        // ReportStarted fails until the wait below is listening, so it is tried again every 10 ms,
        // 6000 times or about 60 seconds at most.
        for (int tries = 0; tries < 6000 && !ReportStarted(name); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    const TReportWait reported = StartAndAwaitReport({"sleep", "120"}, name, 60'000);
    // Joined before the assertion below, because leaving the test with a joinable thread would
    // terminate the process.
    copy.join();
    EXPECT_EQ(reported.Kind, TReportWait::Reported);
    // The sleeping child still runs and must be ended and reaped here. A pid of 0 or -1 would make
    // kill signal a whole group of processes, hence the assertion.
    ASSERT_GT(reported.Pid, 0);
    ::kill(reported.Pid, SIGTERM);
    ::waitpid(reported.Pid, nullptr, 0);
}

}  // namespace
}  // namespace dorvale
