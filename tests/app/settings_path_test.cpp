/*
 * Checks where the settings file of a given program path belongs, and who owns what a copy started
 * through pkexec creates. The path tests pass prefixes and user folder as plain strings. The
 * ownership tests set PKEXEC_UID, turn it into a user, let MakeSettingsFolders and TIniFile create
 * things in a temporary folder and read the owner back with stat. Those that act for another user
 * need root and skip themselves without it; the fixture clears the variable after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "ini_file.h"
#include "pkexec_user.h"
#include "settings_path.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

TEST(SettingsPath, InstalledCopiesUseTheUserFolderPortableOnesTheirOwn) {
    const std::vector<std::string> prefixes = {"/usr", "/usr/local", "/opt"};
    const std::string home = "/home/ann/.config";
    struct TCase {
        const char* Exe;
        std::string Expected;
    };
    // A prefix has to match whole path parts from the start: /usr2/bin shares four characters with
    // /usr but stays portable, and so does a usr folder further down. Installed copies name the
    // file after the program without its extension, so scan64.bin gives scan64.ini, while portable
    // ones use the fixed name Dorvale3.ini.
    const std::vector<TCase> cases = {
        {"/usr/bin/dorvale", home + "/Dorvale3/dorvale.ini"},
        {"/usr/local/bin/scan64.bin", home + "/Dorvale3/scan64.ini"},
        {"/opt/dorvale/bin/dorvale", home + "/Dorvale3/dorvale.ini"},
        {"/home/ann/tools/dorvale", "/home/ann/tools/Dorvale3.ini"},
        {"/usr2/bin/dorvale", "/usr2/bin/Dorvale3.ini"},
        {"/home/ann/usr/dorvale", "/home/ann/usr/Dorvale3.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsFilePathFor(c.Exe, prefixes, home), c.Expected) << c.Exe;
}

// The same places decide whether a copy offers itself in the file manager at first.
TEST(SettingsPath, OnlyACopyBelowAnInstallPrefixCountsAsInstalled) {
    struct TCase {
        const char* Exe;
        bool Installed;
    };
    for (const TCase& c : {TCase{"/usr/bin/dorvale", true}, TCase{"/usr/local/bin/dorvale", true},
                           TCase{"/opt/dorvale/bin/dorvale", true}, TCase{"/work/dorvale/build/app/dorvale", false},
                           TCase{"/usr2/bin/dorvale", false}, TCase{"/usr", false}, TCase{"/home/ann/usr/dorvale", false}})
        EXPECT_EQ(IsInstalledProgram(c.Exe), c.Installed) << c.Exe;
}

TEST(SettingsPath, UnknownUserFolderFallsBackToThePortableFile) {
    EXPECT_EQ(SettingsFilePathFor("/usr/bin/dorvale", {"/usr"}, ""), "/usr/bin/Dorvale3.ini");
}

// PKEXEC_UID for the length of one test.
class InvokingUserTest : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("PKEXEC_UID"); }
    // A failed stat gives the uid -1, so a path that was never created fails the comparison with
    // the expected owner.
    static uid_t OwnerOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
    }
};

TEST_F(InvokingUserTest, IsThePkexecUserWithThatUsersGroup) {
    EXPECT_FALSE(InvokingUser());
    // The number has to be the whole text and fit: 12x has a tail, and the last value is beyond 64
    // bits.
    for (const char* bad : {"", "abc", "-1", "12x", "99999999999999999999"}) {
        ::setenv("PKEXEC_UID", bad, 1);
        EXPECT_FALSE(InvokingUser()) << bad;
    }
    ::setenv("PKEXEC_UID", "0", 1);
    const auto root = InvokingUser();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Uid, 0u);
    EXPECT_EQ(root->Gid, 0u);
}

TEST_F(InvokingUserTest, AnElevatedCopyGivesTheFoldersAndTheFileItCreatesToThatUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    ::setenv("PKEXEC_UID", "65534", 1);
    const auto nobody = ElevatedForUser();
    if (!nobody) GTEST_SKIP() << "no user 65534 on this system";
    TTempDir dir;
    // The test runs as root and so owns the temporary folder. It has to change hands first,
    // because nothing is created in a folder of another owner, as the next test shows.
    ASSERT_EQ(::chown(dir.Path().c_str(), nobody->Uid, nobody->Gid), 0) << "the user's home";
    const std::string folder = dir.File("config/Dorvale3");
    MakeSettingsFolders(dir.File("config"), "Dorvale3");
    EXPECT_EQ(OwnerOf(dir.File("config")), nobody->Uid);
    EXPECT_EQ(OwnerOf(folder), nobody->Uid);

    TIniFile ini(folder + "/dorvale.ini", nobody);
    ini.WriteString("frmDorvaleMain", "language", "de");
    std::string error;
    ASSERT_TRUE(ini.UpdateFile(error)) << error;
    EXPECT_EQ(OwnerOf(folder + "/dorvale.ini"), nobody->Uid);
}

// A home of someone else (here root's) gets no folder from a copy elevated for the user.
TEST_F(InvokingUserTest, AnElevatedCopyMakesNoFolderInAFolderThatIsNotTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
    ::setenv("PKEXEC_UID", "65534", 1);
    if (!ElevatedForUser()) GTEST_SKIP() << "no user 65534 on this system";
    TTempDir dir;
    MakeSettingsFolders(dir.File("config"), "Dorvale3");
    EXPECT_FALSE(std::filesystem::exists(dir.File("config")));
}

}  // namespace
}  // namespace dorvale
