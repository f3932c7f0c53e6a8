// A copy elevated through pkexec in a home where the user planted links to a root-only folder
// and file: nothing is written through a link, the root-only file is never read, and nothing
// root-owned is left in the home. Real links, a real root-only folder, a real unprivileged uid.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "file_manager_integration.h"
#include "ini_file.h"
#include "pkexec_user.h"
#include "settings_path.h"
#include "startup.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 65534;
// The values differ from what a start without settings gives (language en, no administrator
// start), so a read through a link would show in the results.
const std::string kSecret = "[frmDorvaleMain]\nlanguage=de\nactRunAsAdmin_Checked=TRUE\nsecret=root only\n";

// The variables for the length of one test.
class TEnvironment {
public:
    void Set(const char* name, const std::string& value) {
        // Only the first change of a variable saves its old value; a later one would save the
        // test's own value and restore that. An empty optional means the variable was not set.
        if (!FSaved.count(name)) {
            const char* old = std::getenv(name);
            FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name) {
        // Goes through Set so that the old value is saved before the variable is removed.
        Set(name, "");
        ::unsetenv(name);
    }
    ~TEnvironment() {
        for (const auto& [name, value] : FSaved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> FSaved;
};

// Reads the environment when called, so DataHome sees the values that the fixture has set.
const char* Getenv(const char* name) { return std::getenv(name); }

// lstat looks at a link itself and not at its target. On failure the result is the largest uid,
// which cannot be taken for root's 0.
uid_t OwnerOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

std::vector<std::string> EntriesBelow(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
    // Directory order is unspecified, so the names are sorted to make two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Lets the test process, which must be root, play the elevated copy: the home belongs to an
// ordinary user, and a second folder that only root can enter serves as the target of the links.
class ElevatedCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (::geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
        const passwd* pw = ::getpwuid(kUser);
        if (!pw) GTEST_SKIP() << "no user " << kUser << " on this system";
        FGid = pw->pw_gid;
        ASSERT_EQ(::chown(FHome.Path().c_str(), kUser, FGid), 0);
        ASSERT_EQ(::chmod(FRootOnly.Path().c_str(), 0700), 0);
        // Also under the settings file's name, for a link in place of the settings folder.
        for (const char* name : {"secret", "dorvale.ini"}) {
            WriteText(FRootOnly.File(name), kSecret);
            ASSERT_EQ(::chmod(FRootOnly.File(name).c_str(), 0600), 0);
        }
        // Points the user's folders into the temporary home, so the tests do not touch the real
        // ones.
        FEnv.Set("HOME", FHome.Path());
        FEnv.Set("XDG_DATA_HOME", FHome.File(".local/share"));
        FEnv.Set("XDG_CONFIG_HOME", FHome.File(".config"));
        // pkexec sets this variable to the uid of the caller; setting it by hand makes the process
        // look elevated for kUser.
        FEnv.Set("PKEXEC_UID", std::to_string(kUser));
    }

    // What the user could make: folders and a link of theirs.
    void Plant(const std::string& link, const std::string& target) {
        // The link is given relative to the home. Its parent folders are collected from the inside
        // out: .local/share/kio gives .local/share, then .local.
        const fs::path place = FHome.File(link);
        for (fs::path folder = place.parent_path(); folder != FHome.Path(); folder = folder.parent_path())
            FUserFolders.push_back(folder.string());
        // Walks the list backwards because create_directory makes one level only, so .local must
        // exist before .local/share. Each folder is handed to the user, or it would count as left
        // behind by root.
        for (auto it = FUserFolders.rbegin(); it != FUserFolders.rend(); ++it) {
            fs::create_directory(*it);
            ASSERT_EQ(::chown(it->c_str(), kUser, FGid), 0);
        }
        fs::create_symlink(target, place);
        // lchown changes the link itself; chown would follow it and give the root-only target to
        // the user.
        ASSERT_EQ(::lchown(place.c_str(), kUser, FGid), 0);
    }

    std::vector<std::string> RootOwnedInHome() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(FHome.Path()))
            if (OwnerOf(entry.path().string()) == 0) found.push_back(entry.path().string());
        return found;
    }

    // Asks the program's own path rule, so that the link is planted exactly where the settings are
    // looked for.
    std::string SettingsPath() const {
        return SettingsFilePathFor("/usr/bin/dorvale", {"/usr"}, FHome.File(".config"));
    }

    TTempDir FHome;
    TTempDir FRootOnly;
    // Declared after the two folders and so destroyed before them: the variables are restored
    // first.
    TEnvironment FEnv;
    gid_t FGid = 0;
    std::vector<std::string> FUserFolders;
};

TStartState StartWith(const std::string& settings, const TArguments& args) {
    TStartupServices services;
    services.SettingsPath = settings;
    // The start is told that it already has administrator rights, and the restart service below
    // only reports failure, so no second process is started through it.
    services.IsAdministrator = [](bool) { return true; };
    services.RestartAsAdministrator = [](const std::string&) { return false; };
    TStartState state;
    RunStartup(args, services, state);
    return state;
}

// Each case plants one link, runs the program's code and then compares the root-only folder and
// the ownership in the home with what they were before.
TEST_F(ElevatedCopy, WritesNothingThroughAPlantedLinkAndLeavesNothingOfRootInTheHome) {
    const std::string settings = SettingsPath();
    // Cuts off the home and the slash behind it, since Plant wants a path relative to the home.
    const std::string settingsLink = settings.substr(FHome.Path().size() + 1);
    const struct {
        std::string Link;
        std::string Target;
        std::function<void()> Run;
    } cases[] = {
        {".local/share/nautilus", FRootOnly.Path(), [] {
             std::string error;
             // An elevated copy reports success here although nothing may appear behind the link;
             // the user's own start in the next test must fail instead.
             EXPECT_TRUE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", DataHome(Getenv), error)) << error;
             EXPECT_TRUE(UpdateFileManagerIntegration(false, "/usr/bin/dorvale", DataHome(Getenv), error)) << error;
         }},
        {".local/share/applications", FRootOnly.Path(), [] {
             std::string error;
             EXPECT_TRUE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", DataHome(Getenv), error)) << error;
         }},
        {".local/share/kio", FRootOnly.Path(), [] {
             std::string error;
             EXPECT_TRUE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", DataHome(Getenv), error)) << error;
         }},
        {settingsLink, FRootOnly.File("secret"), [&settings] {
             MakeSettingsFolders(Getenv("XDG_CONFIG_HOME"), "Dorvale3");
             const TStartState state = StartWith(settings, {"dorvale"});
             EXPECT_FALSE(state.RunAsAdminAtStart) << "the defaults, not the root-only file's values";
             EXPECT_EQ(state.LanguageCode, "en");
             TIniFile ini(settings, ElevatedForUser());
             // The planted link is refused on loading, and reads then fall back to the default
             // given.
             EXPECT_FALSE(ini.LoadError().empty());
             EXPECT_EQ(ini.ReadString("frmDorvaleMain", "secret", "none"), "none");
             std::string error;
             EXPECT_TRUE(ini.UpdateFile(error)) << error;
             EXPECT_TRUE(StoreLanguageCode(settings, "zh_CHS"));
             // symlink_status does not follow a link, so this holds only if a real file now stands
             // in its place.
             ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(settings))) << "the link replaced, not followed";
             EXPECT_EQ(ReadText(settings).find("root only"), std::string::npos);
             EXPECT_EQ(OwnerOf(settings), kUser);
         }},
        {".config/Dorvale3", FRootOnly.Path(), [&settings] {
             MakeSettingsFolders(Getenv("XDG_CONFIG_HOME"), "Dorvale3");
             const TStartState state = StartWith(settings, {"dorvale", "-setlanguage", "fr"});
             EXPECT_FALSE(state.RunAsAdminAtStart) << "the defaults, not the root-only file's values";
             TIniFile ini(settings, ElevatedForUser());
             EXPECT_EQ(ini.ReadString("frmDorvaleMain", "secret", "none"), "none");
             ini.WriteString("frmDorvaleMain", "language", "de");
             std::string error;
             // Here the folder itself is the link, so there is no place of the user's to write to,
             // unlike in the case above where only the file was a link.
             EXPECT_FALSE(ini.UpdateFile(error)) << "a folder that is not the user's";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        // remove_all deletes a link without following it, so the root-only folder survives the
        // cleanup between cases.
        fs::remove_all(FHome.File(".local"));
        fs::remove_all(FHome.File(".config"));
        // Plant appends to this list; without clearing it, the folders of the earlier case would
        // be made again.
        FUserFolders.clear();
        Plant(c.Link, c.Target);
        const auto before = EntriesBelow(FRootOnly.Path());
        c.Run();
        EXPECT_EQ(EntriesBelow(FRootOnly.Path()), before);
        // A listing shows only names, so the contents are compared as well to notice an
        // overwritten file.
        for (const char* name : {"secret", "dorvale.ini"}) EXPECT_EQ(ReadText(FRootOnly.File(name)), kSecret);
        EXPECT_EQ(RootOwnedInHome(), std::vector<std::string>{});
    }
}

// The user's own start, as root or not, refuses the same links with the folder named.
TEST_F(ElevatedCopy, TheUsersOwnStartRefusesALinkInTheDataHome) {
    // The process is still root, but without this variable it no longer counts as acting for
    // another user.
    FEnv.Unset("PKEXEC_UID");
    for (const char* link : {".local/share/nautilus", ".local/share/applications", ".local/share/kio"}) {
        SCOPED_TRACE(link);
        fs::remove_all(FHome.File(".local"));
        FUserFolders.clear();
        Plant(link, FRootOnly.Path());
        std::string error;
        EXPECT_FALSE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", DataHome(Getenv), error));
        EXPECT_NE(error.find(link), std::string::npos) << error;
        // The expected names are in sorted order, as EntriesBelow returns them.
        EXPECT_EQ(EntriesBelow(FRootOnly.Path()), (std::vector<std::string>{FRootOnly.File("dorvale.ini"), FRootOnly.File("secret")}));
    }
}

}  // namespace
}  // namespace dorvale
