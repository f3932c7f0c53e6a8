/*
 * Checks that settings are read with some tolerance and written back with the untouched lines
 * still in place. Writes gather in the object and reach the disk with UpdateFile, which is where a
 * failure is reported.
 */
#include <gtest/gtest.h>

#include "ini_file.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

TEST(IniFile, ReadsAndWritesKeysKeepingEverythingElse) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    WriteText(path, "; comment\r\n[frmDorvaleMain]\r\nlanguage = de \r\ncol0width=372\r\n\r\n[Other]\r\nlanguage=fr\r\n");
    TIniFile ini(path);
    // Section and key match in any case, and the blanks around "de" are cut off.
    EXPECT_EQ(ini.ReadString("FRMDORVALEMAIN", "Language", "en"), "de");
    EXPECT_EQ(ini.ReadString("Other", "language", "en"), "fr");
    EXPECT_EQ(ini.ReadString("frmDorvaleMain", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("missing", "language", "dflt"), "dflt");

    ini.WriteString("frmDorvaleMain", "LANGUAGE", "pt_BR");
    ini.WriteString("frmDorvaleMain", "pageindex", "2");
    ini.WriteString("New", "x", "1");
    std::string error;
    ASSERT_TRUE(ini.UpdateFile(error)) << error;
    // A changed key keeps its line but takes the new spelling, a new key goes before the section's
    // blank line, and a new section goes last. CRLF becomes LF.
    EXPECT_EQ(ReadText(path),
              "; comment\n[frmDorvaleMain]\nLANGUAGE=pt_BR\ncol0width=372\npageindex=2\n\n[Other]\nlanguage=fr\n"
              "[New]\nx=1\n");
    // A single entry means the save left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(IniFile, AMissingFileReadsAsEmptyAndAnUnwritableOneReportsAnError) {
    TTempDir dir;
    TIniFile missing(dir.File("none.ini"));
    EXPECT_EQ(missing.ReadString("frmDorvaleMain", "actRunAsAdmin_Checked", "TRUE"), "TRUE");

    TIniFile unwritable(dir.File("no/such/folder/x.ini"));
    unwritable.WriteString("a", "b", "c");
    std::string error;
    EXPECT_FALSE(unwritable.UpdateFile(error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace dorvale
