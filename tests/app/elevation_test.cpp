#include <gtest/gtest.h>

#include <map>

#include "elevation.h"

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
    const auto canOpen = [&](const std::string& device) {
        opened.push_back(device);
        return device == "/dev/sdb1";
    };
    const std::vector<TDrive> withNtfs = {Drive("/", "/dev/sda2", "ext4"), Drive("/mnt/win", "/dev/sdb1", "NTFS"),
                                          Drive("/mnt/old", "/dev/sdc1", "NTFS")};
    EXPECT_TRUE(IsAdministratorFor({"dorvale"}, true, withNtfs, canOpen));
    EXPECT_FALSE(IsAdministratorFor({"dorvale"}, true, {Drive("/", "/dev/sda2", "ext4")}, canOpen));
    EXPECT_EQ(opened, (std::vector<std::string>{"/dev/sdb1", "/dev/sda2"}));
    EXPECT_FALSE(IsAdministratorFor({"dorvale"}, true, {}, canOpen));
}

TEST(Administrator, TheRelaunchMarkerCountsOnlyWhereTrusted) {
    const auto never = [](const std::string&) { return false; };
    const std::vector<TDrive> drives = {Drive("/", "/dev/sda2", "ext4")};
    EXPECT_TRUE(IsAdministratorFor({"dorvale", "--runningas"}, true, drives, never));
    EXPECT_TRUE(IsAdministratorFor({"dorvale", "--RunningAs=1"}, true, drives, never));
    EXPECT_FALSE(IsAdministratorFor({"dorvale", "--runningas=yes"}, true, drives, never));
    EXPECT_FALSE(IsAdministratorFor({"dorvale", "--runningas"}, false, drives, never));
}

TEST(Relaunch, PassesTheDisplayThroughEnvAndEverySwitch) {
    const std::map<std::string, std::string> env = {{"DISPLAY", ":0"}, {"XAUTHORITY", "/home/ann/.Xauthority"}};
    const auto getenv = [&](const char* name) -> const char* {
        const auto found = env.find(name);
        return found == env.end() ? nullptr : found->second.c_str();
    };
    const TArguments args = {"dorvale", "/data/my photos", "--x=1", "--admin"};
    EXPECT_EQ(ElevatedRelaunchCommand("/opt/dorvale/bin/dorvale", "/data/my photos", args, getenv),
              (TArguments{"pkexec", "env", "DISPLAY=:0", "XAUTHORITY=/home/ann/.Xauthority", "/opt/dorvale/bin/dorvale",
                          "/data/my photos", "--x=1", "--admin", "--runningas"}));
    EXPECT_EQ(ElevatedRelaunchCommand("/usr/bin/dorvale", "", {"dorvale"}, getenv),
              (TArguments{"pkexec", "env", "DISPLAY=:0", "XAUTHORITY=/home/ann/.Xauthority", "/usr/bin/dorvale",
                          "--runningas"}));
}

}  // namespace
}  // namespace dorvale
