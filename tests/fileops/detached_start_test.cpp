// Programs started for the user: the working folder by exact bytes, a missing program
// reported, and the change of user under pkexec.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/detached_start.h"
#include "published_record.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

TEST(StartDetached, StartsInAFolderNamedByItsBytes) {
    TTempDir dir;
    // The bytes 0xff and 0xfe never occur in UTF-8, so the folder is found only if its name is
    // passed on unconverted.
    const std::string folder = dir.File("\xff\xfe odd");
    fs::create_directories(folder);
    const std::string record = dir.File("where");
    std::string failure;
    // The program runs on its own, so the test learns its working folder from the record that the
    // shell publishes, not from an exit status.
    ASSERT_TRUE(StartDetached({"sh", "-c", PublishRecordCommand("\"$(pwd)\"", record)}, folder, failure)) << failure;
    EXPECT_EQ(AwaitPublished(record), folder);
}

TEST(StartDetached, SaysWhyItCouldNotStart) {
    TTempDir dir;
    std::string failure;
    EXPECT_FALSE(StartDetached({"dorvale-no-such-program"}, "", failure));
    EXPECT_EQ(failure, std::strerror(ENOENT));
    // Here the program exists and the working folder does not; both causes give ENOENT.
    EXPECT_FALSE(StartDetached({"sh", "-c", "true"}, dir.File("gone"), failure));
    EXPECT_EQ(failure, std::strerror(ENOENT));
}

TEST(ForInvokingUser, ChangesUserOnlyForRootUnderPkexec) {
    const std::vector<std::string> argv = {"xdg-open", "file:///tmp/a"};
    struct TCase {
        const char* PkexecUid;
        unsigned Euid;
        std::vector<std::string> Expected;
    };
    // The command stays as it is without a pkexec user, when not running as root, when that user
    // is root, and when the text is not a whole number. A user id with no account has no name for
    // runuser, so setpriv takes it by number.
    const TCase cases[] = {
        {nullptr, 0, argv},
        {"1000", 1000, argv},
        {"0", 0, argv},
        {"10x", 0, argv},
        {"", 0, argv},
        {"4242424", 0,
         {"setpriv", "--reuid=4242424", "--regid=4242424", "--clear-groups", "--", "xdg-open", "file:///tmp/a"}},
    };
    // Kept out of the table because the expected name depends on the system's accounts; skipped
    // where user id 1 has none.
    if (const passwd* user = ::getpwuid(1)) {
        EXPECT_EQ(ForInvokingUser(argv, "1", 0),
                  std::vector<std::string>({"runuser", "-u", user->pw_name, "--", "xdg-open", "file:///tmp/a"}));
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PkexecUid ? c.PkexecUid : "(unset)");
        EXPECT_EQ(ForInvokingUser(argv, c.PkexecUid, c.Euid), c.Expected);
    }
    // An application gone from the menu leaves no command, which must not become runuser alone.
    EXPECT_TRUE(ForInvokingUser({}, "4242424", 0).empty());
}

}  // namespace
}  // namespace dorvale
