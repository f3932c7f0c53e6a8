/*
 * Checks the choices made before a scan starts: how a folder from the command line becomes
 * absolute, which mode a drive is read in, when the MFT reader is offered or asked for, and which
 * plan and command it gets. The answers are worked out from the arguments, so the tests are mostly
 * tables of inputs and expected results and need no real drive. The folder test also reads the
 * working directory, which relative names are resolved against.
 */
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
    // An empty name stays empty and does not become the working directory, while a dot does. The
    // bytes \xff\xfe are not valid UTF-8 but must come through unchanged, since Linux file names
    // are bytes.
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

TEST(ScanPlan, TheMftReaderIsOfferedOnlyForAnNtfsDriveThisProcessCannotOpen) {
    struct TCase {
        bool MftReadable, Administrator, ReaderAvailable, Offered;
    };
    // The offer needs all three: an MFT that can be read, no administrator rights yet, and a
    // reader at hand. Only the first row has them.
    const std::vector<TCase> cases = {
        {true, false, true, true},   {true, true, true, false},   {true, false, false, false},
        {false, false, true, false}, {false, true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OffersMftReader(c.MftReadable, c.Administrator, c.ReaderAvailable), c.Offered)
            << c.MftReadable << c.Administrator << c.ReaderAvailable;
}

TEST(ScanPlan, AReaderRefusedBeforeIsAskedForAgainOnlyWhenTheUserAsks) {
    using C = TReaderChoice;
    struct TCase {
        bool MftReadable, Administrator, Reader, Pkexec, RefusedBefore, UserAsked;
        TReaderChoice Choice;
    };
    // An unreadable MFT or an administrator gives None, even after a refusal. An earlier refusal
    // gives WalkRefused until the user asks, which turns it back into Ask. A missing pkexec counts
    // before a missing reader: with neither there the answer is WalkNoPkexec, with only the reader
    // missing it is None.
    const std::vector<TCase> cases = {
        {true, false, true, true, false, false, C::Ask},          {true, false, true, true, true, true, C::Ask},
        {true, false, true, true, true, false, C::WalkRefused},   {true, false, true, false, false, true, C::WalkNoPkexec},
        {true, false, false, false, false, true, C::WalkNoPkexec}, {true, false, false, true, false, true, C::None},
        {true, true, true, false, true, false, C::None},          {false, false, true, false, true, false, C::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMftReader(c.MftReadable, c.Administrator, c.Reader, c.Pkexec, c.RefusedBefore, c.UserAsked),
                  c.Choice)
            << c.MftReadable << c.Administrator << c.Reader << c.Pkexec << c.RefusedBefore << c.UserAsked;
}

TEST(ScanPlan, TheMftReaderStreamIsPlannedAsADumpOfTheDevice) {
    const TScanPlan plan = PlanMftReaderScan("/dev/sdb1", "/mnt/win", "/home/ann");
    EXPECT_EQ(plan.Mode, TScanMode::MftReader);
    EXPECT_EQ(plan.Source, "/dev/sdb1");
    EXPECT_EQ(plan.CurrentDrive, "");
    EXPECT_EQ(plan.WhatToWatch, "/home/ann");
    EXPECT_EQ(plan.MountPoint, "/mnt/win");
    // The dash at the end is the usual sign for standard output, so the dump comes as a stream and
    // not as a file.
    const std::vector<std::string> expected = {"/usr/bin/pkexec", "/usr/bin/dorvale-cli", "dump-mft", "/dev/sdb1", "-"};
    EXPECT_EQ(MftReaderCommand("/usr/bin/pkexec", "/usr/bin/dorvale-cli", "/dev/sdb1"), expected);
}

}  // namespace
}  // namespace dorvale
