/*
 * Runs the settings reader and writer over a real ini file in a temporary folder. Typed reads come
 * first and the reader collects the names of keys whose text it could not use; then the writer
 * changes the same TIniFile, which reaches the disk through UpdateFile.
 */
#include <gtest/gtest.h>

#include "settings_io.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

TEST(SettingsIo, MissingKeysReadAsNothingMalformedOnesAreNoted) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    // The maxfiles under [Other] is a decoy: it must neither stand in for the malformed 12k nor
    // change when the file is written.
    WriteText(path,
              "[Other]\nmaxfiles=100\n[frmDorvaleMain]\nshowtreemap=y\nshowfiletypes=\nmaxfiles=12k\n"
              "pageindex=2\ncolor0=-1\nlanguage=\n");
    TIniFile ini(path);
    TSettingsReader reader(ini);
    EXPECT_EQ(reader.Bool("showtreemap"), true);
    EXPECT_EQ(reader.Bool("showfiletypes"), std::nullopt);
    EXPECT_EQ(reader.Bool("actRunAsAdmin_Checked"), std::nullopt);
    EXPECT_EQ(reader.Int("maxfiles"), std::nullopt);
    EXPECT_EQ(reader.Int("pageindex"), 2);
    // The value 2 is a good integer, as the read before shows, but lies outside 0 to 1.
    EXPECT_EQ(reader.IntIn("pageindex", 0, 1), std::nullopt);
    EXPECT_EQ(reader.IntIn("color0", 0, 0xFFFFFF), std::nullopt);
    EXPECT_EQ(reader.Text("language"), std::string());
    EXPECT_EQ(reader.Text("missing"), std::nullopt);
    // Names stand in the order of the reads. Absent keys are not noted, nor is the empty language,
    // since empty is a valid text.
    EXPECT_EQ(reader.Malformed(), (std::vector<std::string>{"showfiletypes", "maxfiles", "pageindex", "color0"}));

    TSettingsWriter writer(ini);
    writer.Bool("showtreemap", false);
    writer.Int("col3width", -7);
    writer.Text("language", "zh_CN");
    std::string error;
    ASSERT_TRUE(ini.UpdateFile(error)) << error;
    // A second object reads from the disk, so values held in memory by the first cannot pass the
    // checks.
    TIniFile again(path);
    EXPECT_EQ(again.ReadString(kSettingsSection, "showtreemap", ""), "FALSE");
    EXPECT_EQ(again.ReadString(kSettingsSection, "col3width", ""), "-7");
    EXPECT_EQ(again.ReadString(kSettingsSection, "language", ""), "zh_CN");
    EXPECT_EQ(again.ReadString("Other", "maxfiles", ""), "100");
}

}  // namespace
}  // namespace dorvale
