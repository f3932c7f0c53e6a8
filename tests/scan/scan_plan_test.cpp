#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

#include "scan_plan.h"

namespace dorvale {
namespace {

TEST(ScanPlan, CommandLineFoldersBecomeAbsoluteWithTheirBytesKept) {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    struct TCase {
        std::string Given, Expected;
    };
    const std::vector<TCase> cases = {
        {"/data/", "/data"},          {"/", "/"},
        {"//", "/"},                  {"/a/./b/../c", "/a/c"},
        {"Photos", here + "/Photos"}, {".", here},
        {"", ""},                     {"/media/\xff\xfe name", "/media/\xff\xfe name"},
    };
    for (const auto& c : cases) EXPECT_EQ(AbsoluteFolder(c.Given), c.Expected) << c.Given;
}

TEST(ScanPlan, ADriveIsReadThroughItsMftOnlyWhenBothAllowIt) {
    EXPECT_EQ(PlanDriveScan("/mnt/win", true, true).Mode, TScanMode::Mft);
    EXPECT_EQ(PlanDriveScan("/mnt/win", true, false).Mode, TScanMode::DriveWalk);
    EXPECT_EQ(PlanDriveScan("/mnt/win", false, true).Mode, TScanMode::DriveWalk);
    const TScanPlan dump = PlanDumpScan("/tmp/c.MFT", "/home/ann");
    EXPECT_EQ(dump.CurrentDrive, "");
    EXPECT_EQ(dump.WhatToWatch, "/home/ann");
}

}  // namespace
}  // namespace dorvale
