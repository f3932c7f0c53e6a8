// The settings file when the disk or the file itself is at fault.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "ini_file.h"
#include "temp_dir.h"
#include "tmpfs_mount.h"

namespace dorvale {
namespace {

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(IniFileFaults, AFileThatCannotBeUsedReadsAsEmptyWithItsReason) {
    TTempDir dir;
    std::filesystem::create_directory(dir.File("folder.ini"));
    WriteText(dir.File("binary.ini"), "[frmDorvaleMain]\nlanguage=de\n" + std::string(3, '\0'));
    // Nothing writes into the FIFO, so a read that waited on it would never end.
    ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
    for (const char* name : {"folder.ini", "binary.ini", "fifo.ini"}) {
        TIniFile ini(dir.File(name));
        EXPECT_FALSE(ini.LoadError().empty()) << name;
        EXPECT_EQ(ini.ReadString("frmDorvaleMain", "language", "en"), "en") << name;
    }
    TIniFile missing(dir.File("none.ini"));
    EXPECT_TRUE(missing.LoadError().empty());
}

// A link at the settings file's place is not followed: the defaults are used, and a save
// replaces the link with a file of its own, leaving what it pointed to as it was.
TEST(IniFileFaults, ALinkedFileIsNotReadAndASaveReplacesTheLink) {
    TTempDir dir;
    const std::string other = "[frmDorvaleMain]\nlanguage=de\nprivate=someone else's\n";
    WriteText(dir.File("other.ini"), other);
    std::filesystem::create_symlink(dir.File("other.ini"), dir.File("Dorvale3.ini"));
    TIniFile ini(dir.File("Dorvale3.ini"));
    EXPECT_FALSE(ini.LoadError().empty());
    EXPECT_EQ(ini.ReadString("frmDorvaleMain", "language", "en"), "en");
    ini.WriteString("frmDorvaleMain", "pageindex", "1");
    std::string error;
    ASSERT_TRUE(ini.UpdateFile(error)) << error;
    EXPECT_EQ(ReadText(dir.File("other.ini")), other);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("Dorvale3.ini")));
    EXPECT_EQ(ReadText(dir.File("Dorvale3.ini")), "[frmDorvaleMain]\npageindex=1\n");
}

TEST(IniFileFaults, ASavedFileKeepsItsPermissionsAndTheTemporaryFileIsGone) {
    TTempDir dir;
    TIniFile ini(dir.File("Dorvale3.ini"));
    ini.WriteString("frmDorvaleMain", "pageindex", "1");
    std::string error;
    ASSERT_TRUE(ini.UpdateFile(error)) << error;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Dorvale3.ini"});
    const auto mode = [&] { return std::filesystem::status(dir.File("Dorvale3.ini")).permissions(); };
    EXPECT_EQ(mode(), std::filesystem::perms(0644));
    std::filesystem::permissions(dir.File("Dorvale3.ini"), std::filesystem::perms(0600));
    ASSERT_TRUE(ini.UpdateFile(error)) << error;
    EXPECT_EQ(mode(), std::filesystem::perms(0600)) << "a private file stays private";
}

// A tmpfs of a few pages, so the disk really runs full; needs root (CI runs as root).
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (FDisk.Path().empty()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    // Fills the disk until a write fails.
    void Fill() {
        std::ofstream filler(FDisk.File("filler"), std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    TTmpfsMount FDisk{"size=64k"};
};

TEST_F(FullDisk, AFailedSaveLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::string path = FDisk.File("Dorvale3.ini");
    const std::string old = "[frmDorvaleMain]\ncol0width=372\nlanguage=de\n";
    WriteText(path, old);
    Fill();
    TIniFile ini(path);
    ini.WriteString("frmDorvaleMain", "language", std::string(64 * 1024, 'z'));
    std::string error;
    EXPECT_FALSE(ini.UpdateFile(error));
    EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(FolderEntries(FDisk.Path()), (std::vector<std::string>{"Dorvale3.ini", "filler"}));
}

}  // namespace
}  // namespace dorvale
