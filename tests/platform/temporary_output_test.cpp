// Files written whole while others are written too: the window may save a dump and a snapshot
// at once, and an ending signal must still remove every unfinished file and nothing else.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/temporary_output.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

// Counts by the ".partial-" in the name, so a published file is not counted.
int UnfinishedFiles(const std::string& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".partial-") != std::string::npos) ++n;
    return n;
}

TEST(TemporaryOutput, SeveralAtOnceGiveTheSignalsBackAsTheyWereWhenTheLastGoes) {
    TTempDir dir;
    struct sigaction before {};
    // With a null new action, sigaction only reads the present one.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    auto first = std::make_unique<TTemporaryOutput>();
    auto second = std::make_unique<TTemporaryOutput>();
    ASSERT_TRUE(first->Create(dir.File("a")));
    ASSERT_TRUE(second->Create(dir.File("b")));
    // The older file goes first, so the handler must last as long as any file is left, not as long
    // as the one that was made first.
    first.reset();
    struct sigaction during {};
    ::sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler) << "the second file lost its protection";
    second.reset();
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_EQ(UnfinishedFiles(dir.Path()), 0);
}

TEST(TemporaryOutput, AnEndingSignalRemovesEveryFileStillUnfinished) {
    TTempDir dir;
    // The signal ends the process that gets it, so it is raised in a child. The child leaves
    // through _exit, so it never runs on into the rest of the test program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TTemporaryOutput a;
        auto b = std::make_unique<TTemporaryOutput>();
        TTemporaryOutput c;
        // 1 means a file could not be made and 2 that raise returned; neither can be mistaken for
        // the expected 128 + 15 = 143.
        if (!a.Create(dir.File("a")) || !b->Create(dir.File("b")) || !c.Create(dir.File("c"))) ::_exit(1);
        // Leaves a gap between two files still open, so the cleanup has to reach c past the one
        // already gone.
        b.reset();
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The process must exit with a status of its own, not be killed by the signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(UnfinishedFiles(dir.Path()), 0);
}

// The user's files are written through their folder's descriptor: the file, its publication
// and its removal on an ending signal all follow that folder, not a path someone may swap.
TEST(TemporaryOutput, AFileMadeThroughAFolderDescriptorStaysWithThatFolderWhenItsPathChanges) {
    TTempDir dir;
    const std::string old = dir.File("old"), moved = dir.File("moved");
    // Starts each half with an empty folder at the old path and nothing at the moved one. The
    // caller owns the returned descriptor and closes it.
    const auto openMovedFolder = [&] {
        fs::remove_all(old);
        fs::remove_all(moved);
        fs::create_directory(old);
        const int folder = ::open(old.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return folder;
    };
    const int folder = openMovedFolder();
    ASSERT_GE(folder, 0);
    {
        // The inner block destroys the file before the folder's descriptor is closed.
        TTemporaryOutput file;
        ASSERT_TRUE(file.Create(folder, "settings.ini"));
        fs::rename(old, moved);
        // A new folder now sits at the old path: publishing by path would put settings.ini there,
        // and the emptiness check below would fail.
        fs::create_directory(old);
        ASSERT_EQ(::write(file.Descriptor(), "x", 1), 1);
        ASSERT_EQ(file.SyncAndClose(), 0);
        ASSERT_EQ(file.Publish("settings.ini", true), 0);
    }
    ::close(folder);
    EXPECT_TRUE(fs::is_regular_file(moved + "/settings.ini"));
    EXPECT_TRUE(fs::is_empty(old));

    const int again = openMovedFolder();
    ASSERT_GE(again, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TTemporaryOutput file;
        if (!file.Create(again, "settings.ini")) ::_exit(1);
        // The child inherits the descriptor across fork, and its rename is seen by the parent,
        // which therefore looks for leftovers in the moved folder. A removal by the old path would
        // miss the file.
        fs::rename(old, moved);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(again);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(UnfinishedFiles(moved), 0);
}

}  // namespace
}  // namespace dorvale
