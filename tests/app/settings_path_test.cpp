#include <gtest/gtest.h>

#include "settings_path.h"

namespace dorvale {
namespace {

TEST(SettingsPath, InstalledCopiesUseTheUserFolderPortableOnesTheirOwn) {
    const std::vector<std::string> prefixes = {"/usr", "/usr/local", "/opt"};
    const std::string home = "/home/ann/.config";
    struct TCase {
        const char* Exe;
        std::string Expected;
    };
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

TEST(SettingsPath, UnknownUserFolderFallsBackToThePortableFile) {
    EXPECT_EQ(SettingsFilePathFor("/usr/bin/dorvale", {"/usr"}, ""), "/usr/bin/Dorvale3.ini");
}

}  // namespace
}  // namespace dorvale
