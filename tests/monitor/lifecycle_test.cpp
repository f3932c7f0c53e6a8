// The monitor's settings and lifecycle: the errors of misuse, nothing reported after
// Deactivate, workers that end and give their descriptors back, a folder that cannot be
// watched, the watch limit, a kernel queue overflow (through a watch the test feeds), and the
// bounded hand-over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "change_queue.h"
#include "fed_watch.h"
#include "monitor_fixture.h"

namespace dorvale::test {
namespace {

namespace fs = std::filesystem;
using A = TFolderAction;

// Hands back the text of a std::runtime_error thrown by the call, or an empty string when nothing
// was thrown, so the case table can write "" for "no error". An exception of another type passes
// through and is not turned into a message.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// The iterator opens a descriptor of its own to read the directory, and that one is counted too.
// Each call carries the same extra one, so two results can be compared, but a single result is not
// the exact number held by the rest of the process.
size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(FolderMon, MisuseRaisesTheseMessages) {
    TTempDir dir;
    fs::create_directories(dir.File("a"));
    fs::create_directories(dir.File("A"));
    TFolderMon mon;
    EXPECT_FALSE(mon.IsActive());
    // SetFolder takes a folder that does not exist without complaint; it is only looked at in
    // Activate.
    mon.SetFolder(dir.File("missing"));
    // The set of changes is checked before the folder.
    EXPECT_EQ("Please specify event(s) to be monitored", ErrorOf([&] { mon.Activate(); }));
    // With a change set given, the missing folder is the only thing left to refuse.
    mon.SetMonitoredChanges({TChangeType::ctFileName});
    EXPECT_EQ("Please supply valid/existing folder", ErrorOf([&] { mon.Activate(); }));
    EXPECT_FALSE(mon.IsActive());

    // "a" and "A" both exist, so the refusal in the case table comes from the monitor being active
    // and not from a missing folder.
    mon.SetFolder(dir.File("a"));
    mon.Activate();
    ASSERT_TRUE(mon.IsActive());
    struct TCase {
        const char* What;
        std::function<void()> Call;
        const char* Message;  // empty: no error
    };
    // The cases run in this order against one active monitor. Setting a value it already has
    // passes quietly; a different value is refused. No case may alter the monitor, since the later
    // ones and the check of Folder() rely on "a" still being watched.
    const TCase cases[] = {
        {"the same folder again", [&] { mon.SetFolder(dir.File("a")); }, ""},
        {"a folder differing in case is another folder", [&] { mon.SetFolder(dir.File("A")); },
         "Currently still actively monitoring a folder. Please deactivate before changing monitored folder."},
        {"the same changes", [&] { mon.SetMonitoredChanges({TChangeType::ctFileName}); }, ""},
        {"other changes", [&] { mon.SetMonitoredChanges({TChangeType::ctSize}); },
         "The monitor must be deactivated before changing the monitored event(s)"},
        {"subfolders", [&] { mon.SetMonitorSubFolders(true); }, "Please deactivate the monitor first"},
        {"activating again", [&] { mon.Activate(); }, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Message, ErrorOf(c.Call)) << c.What;
    EXPECT_EQ(dir.File("a"), mon.Folder());
    // Once inactive, the same change to "A" that was refused above goes through.
    mon.SetIsActive(false);
    EXPECT_FALSE(mon.IsActive());
    mon.SetFolder(dir.File("A"));
    EXPECT_EQ(dir.File("A"), mon.Folder());
}

TEST(FolderMon, ActivationEventsAndNothingAfterDeactivate) {
    TTempDir dir;
    MakeTree(dir.Path(), {"f1", "f2"});
    TWatchedRun run(dir.Path());
    // The handlers must be in place before Start, because activation happens inside it.
    int activated = 0, deactivated = 0;
    run.Mon.OnActivated = [&](TFolderMon&) { ++activated; };
    run.Mon.OnDeactivated = [&](TFolderMon&) { ++deactivated; };
    ASSERT_TRUE(run.Start());
    fs::remove(dir.File("f1"));
    ASSERT_TRUE(run.WaitToSee({{A::faRemoved, "f1"}}));
    fs::remove(dir.File("f2"));
    // Read by the worker perhaps, but not handed over once Deactivate returned.
    run.Mon.Deactivate();
    // Pumped by hand, since nothing else would deliver here. The count must stay at 1, for f1; a
    // second entry would be f2 slipping through after Deactivate.
    run.Mon.DeliverPending();
    EXPECT_EQ(1u, run.Seen.size()) << Describe(run.Seen);
    EXPECT_EQ(1, activated);
    EXPECT_EQ(1, deactivated);
    // Deactivating an inactive monitor does nothing, so OnDeactivated stays at one call.
    run.Mon.Deactivate();
    EXPECT_EQ(1, deactivated);
}

TEST(FolderMon, WorkersEndAndGiveTheirDescriptorsBack) {
    TTempDir dir;
    MakeTree(dir.Path(), {"sub/f"});
    // Taken before the monitor exists, so that whatever it opens shows up as a difference.
    const size_t before = OpenDescriptors();
    {
        // The inner scope destroys the monitor before the last count. That count is read at once,
        // without waiting, so the workers must have closed their descriptors by the time the
        // destructor returns.
        TWatchedRun run(dir.Path());
        // Quick re-activations leave ownerless workers behind; none may keep blocking.
        for (int i = 0; i < 5; ++i) {
            // Start waits until the watches are in place, so each round leaves behind a worker
            // that had really begun to watch.
            ASSERT_TRUE(run.Start());
            run.Mon.Deactivate();
        }
        ASSERT_TRUE(run.Start());
        // Proves that watching does hold descriptors; otherwise the equality below would pass
        // without showing anything.
        EXPECT_GT(OpenDescriptors(), before);
    }
    EXPECT_EQ(before, OpenDescriptors());
}

TEST(FolderMon, AFolderThatCannotBeWatchedEndsTheWorkerAndSaysSo) {
    // /proc cannot be marked: the worker has nothing to read from.
    TWatchedRun run("/proc", TWatchBackend::Fanotify);
    // Activate is called directly because Start also demands Watching(), which never becomes true
    // here.
    run.Mon.Activate();
    ASSERT_TRUE(run.WaitFor([&] { return !run.Notes.empty(); }));
    EXPECT_EQ(std::vector<TMonitorNote>{TMonitorNote::CannotWatch}, run.Notes);
    // Active and watching are separate states: the monitor stays active after its worker failed,
    // until someone deactivates it.
    EXPECT_TRUE(run.Mon.IsActive());
    EXPECT_FALSE(run.Mon.Watching());
}

TEST(FolderMon, TheWatchLimitIsNotedOnceAndWhatIsWatchedStillReports) {
    TTempDir dir;
    MakeTree(dir.Path(), {"f", "a/f", "b/f", "c/f", "d/f"});
    // The root and a to d make five folders against a limit of 2. Start still succeeds, so
    // reaching the limit does not count as a failure to watch.
    TWatchedRun run(dir.Path(), TWatchBackend::Inotify, 2);
    ASSERT_TRUE(run.Start());
    // Both changes lie directly in the root, which must be among the watched folders. The new
    // folder arrives with the limit already reached and must not add a second note.
    fs::create_directory(dir.File("e"));
    fs::remove(dir.File("f"));
    ASSERT_TRUE(run.WaitToSee({{A::faNew, "e"}, {A::faRemoved, "f"}})) << Describe(run.Seen);
    EXPECT_EQ(std::vector<TMonitorNote>{TMonitorNote::WatchLimit}, run.Notes);
}

TEST(FolderMon, AKernelQueueOverflowIsNotedOnceAndLaterChangesStillArrive) {
    TTempDir dir;
    auto feed = std::make_shared<TFedWatch::TFeed>();
    TWatchedRun run(dir.Path());
    // Replaces the options the constructor set, and has to come before Start. The folder itself
    // stays real, because Activate checks that it exists.
    run.Mon.SetWatchOptions(FedWatchOptions(feed));
    ASSERT_TRUE(run.Start());
    feed->Feed({{"a", TWatchAction::Removed}}, kNoteOverflow);
    // Both batches carry the overflow flag, yet one note is expected, and the changes of both must
    // still be delivered.
    feed->Feed({{"b", TWatchAction::Removed}}, kNoteOverflow);
    ASSERT_TRUE(run.WaitToSee({{A::faRemoved, "a"}, {A::faRemoved, "b"}})) << Describe(run.Seen);
    EXPECT_EQ(std::vector<TMonitorNote>{TMonitorNote::Overflow}, run.Notes);
}

TEST(ChangeQueue, KeepsBatchesInOrderAndDropsWhatDoesNotFit) {
    TChangeQueue queue(3);
    EXPECT_TRUE(queue.Push({1, {{"a", A::faRemoved}, {"b", A::faRemoved}}, {}}));
    // The limit counts items: a and b fill two of three places, so c is kept, d is dropped, and
    // the batch gets the Overflow note.
    EXPECT_FALSE(queue.Push({1, {{"c", A::faRemoved}, {"d", A::faRemoved}}, {}}));
    // No place is left for e, but its batch is queued all the same, empty and with the note, so
    // the loss does not go unreported.
    EXPECT_FALSE(queue.Push({1, {{"e", A::faRemoved}}, {}}));
    const auto batches = queue.TakeAll();
    ASSERT_EQ(3u, batches.size());
    EXPECT_EQ(2u, batches[0].Items.size());
    ASSERT_EQ(1u, batches[1].Items.size());
    EXPECT_EQ("c", batches[1].Items[0].Name);
    EXPECT_EQ(std::vector<TMonitorNote>{TMonitorNote::Overflow}, batches[1].Notes);
    EXPECT_TRUE(batches[2].Items.empty());
    EXPECT_EQ(std::vector<TMonitorNote>{TMonitorNote::Overflow}, batches[2].Notes);
    // Taken, the room is back.
    EXPECT_TRUE(queue.Push({2, {{"f", A::faRemoved}}, {}}));
    // The note belongs to the batch that lost items and does not carry over to later ones.
    EXPECT_TRUE(queue.TakeAll()[0].Notes.empty());
}

}  // namespace
}  // namespace dorvale::test
