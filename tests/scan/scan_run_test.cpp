// The scan sequence on a thread of its own: where the work runs, the coalesced wake-ups, the
// stages in order, Cancel, a failing hook and the scanner handed back.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "dump_image.h"
#include "memory_source.h"
#include "record_builder.h"
#include "scan_run.h"

namespace dorvale::test {
namespace {

// Records 31 to 199 are 169 files of 1000 * n bytes, all in folder 30. Their names repeat every 26
// records: 31 and 57 are both "ff". A failed creation is recorded as a test failure and returns
// null.
std::unique_ptr<TNTFS_FILES> SmallScan() {
    TMftImage mft(1024);
    mft.Put(30, TRecordBuilder(1024).Folder().StandardInfo(1).FileName(Ref(5, 5), u"dir").Build());
    for (uint64_t n = 31; n < 200; ++n)
        mft.Put(n, TRecordBuilder(1024).StandardInfo(Ticks(2021, 1, 2)).FileName(Ref(30), u"f" + std::u16string(1, char16_t(u'a' + n % 26)))
                       .NonResidentData(1000 * n, {{2, 300}}).Build());
    PutSystemRecords(mft);
    std::string error;
    auto s = TNTFS_FILES::CreateDump(MemorySource(MakeDump(mft, 4096)), "test.MFT", error);
    if (!s) ADD_FAILURE() << "CreateDump failed: " << error;
    return s;
}

// The starting thread's side: counts wake-ups and waits for them, bounded.
struct TWakeUps {
    std::mutex Lock;
    std::condition_variable Woken;
    int Pending = 0;
    // Stays at 1 as long as the run sends no second wake-up before the first is taken.
    int MostPending = 0;
    // The callback keeps a pointer to this object, so the object must outlive the run. The tests
    // declare it before the run for that reason.
    std::function<void()> Callback() {
        return [this] {
            const std::lock_guard hold(Lock);
            MostPending = std::max(MostPending, ++Pending);
            Woken.notify_all();
        };
    }
    // Takes snapshots after each wake-up until the run ended; the stages seen, in order.
    std::vector<TScanStage> TakeUntilEnded(TScanRun& run) {
        std::vector<TScanStage> stages;
        for (;;) {
            std::unique_lock hold(Lock);
            // The bound turns a lost wake-up into a failure instead of a hang. The predicate
            // covers a wake-up that came before the wait began, and wakes without cause.
            if (!Woken.wait_for(hold, std::chrono::seconds(20), [this] { return Pending > 0; })) {
                ADD_FAILURE() << "no wake-up came";
                return stages;
            }
            // Reset before Take: a wake-up sent after that snapshot then counts as new. Reset
            // afterwards, it could be wiped out and the next wait would run into its bound. The
            // lock is let go first so that the callback is not held up.
            Pending = 0;
            hold.unlock();
            const TScanSnapshot now = run.Take();
            // Several wake-ups may show the same stage, which is noted once. A short stage can
            // pass between two snapshots and be absent, so the tests check the order and the end,
            // not a full list.
            if (stages.empty() || stages.back() != now.Stage) stages.push_back(now.Stage);
            if (now.Stage == TScanStage::Ended) return stages;
        }
    }
};

TEST(ScanRun, TheSequenceRunsOnItsOwnThreadAndHandsTheTableBack) {
    TWakeUps wake;
    TScanRun run(SmallScan(), wake.Callback());
    std::thread::id hookThread;
    TScanSequence sequence;
    sequence.After(TScanPhase::Ordered, [&](TNTFS_FILES&) {
        hookThread = std::this_thread::get_id();
        return true;
    });
    run.Start(std::move(sequence));
    const std::vector<TScanStage> stages = wake.TakeUntilEnded(run);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), TScanStage::Ended);
    for (size_t i = 1; i < stages.size(); ++i) EXPECT_LT(stages[i - 1], stages[i]) << "stages only move on";
    EXPECT_EQ(wake.MostPending, 1) << "one wake-up until the next Take";

    TScanEnd end = run.Finish();
    EXPECT_NE(hookThread, std::this_thread::get_id());
    // A default id belongs to no thread, so this fails if the hook never ran.
    EXPECT_NE(hookThread, std::thread::id());
    EXPECT_EQ(end.Outcome, TScanOutcome::Complete);
    EXPECT_TRUE(end.Failure.empty());
    ASSERT_NE(end.Scan, nullptr);
    ASSERT_NE(end.Scan->Root(), nullptr);
    EXPECT_EQ(end.Scan->FileList().front(), end.Scan->Root()) << "in tree order";
    // A floor, not the sum: each of the 169 files has at least 31000 bytes, which makes 5239000,
    // while the average of 115000 gives about 19.4 million.
    EXPECT_GT(end.Scan->Root()->SubFoldersTotSize, 169u * 1000u * 31u);
    EXPECT_FALSE(end.Scan->OnProgress) << "no callback into the run survives it";
}

TEST(ScanRun, CancelAndAFailingHookEndTheRun) {
    {
        TWakeUps wake;
        TScanRun run(SmallScan(), wake.Callback());
        // Cancel comes before Start, so the request must last until the run begins. The run still
        // reaches its end and hands the scanner back.
        run.Cancel();
        run.Start({});
        wake.TakeUntilEnded(run);
        EXPECT_TRUE(run.Finish().Scan->Cancelled());
    }
    {
        TWakeUps wake;
        TScanRun run(SmallScan(), wake.Callback());
        TScanSequence sequence;
        // Thrown on the run's own thread, where an uncaught exception would end the process. It
        // has to come back as text in Failure, with the run still reaching Ended.
        sequence.After(TScanPhase::Totals, [](TNTFS_FILES&) -> bool { throw std::runtime_error("no room"); });
        run.Start(std::move(sequence));
        EXPECT_EQ(wake.TakeUntilEnded(run).back(), TScanStage::Ended);
        EXPECT_EQ(run.Finish().Failure, "no room");
    }
    {
        // Dropped while it runs: the destructor cancels and waits.
        TWakeUps wake;
        auto run = std::make_unique<TScanRun>(SmallScan(), wake.Callback());
        run->Start({});
        // Must not return before the thread is done, since wake, which the callback writes to, is
        // destroyed right after.
        run.reset();
    }
}

}  // namespace
}  // namespace dorvale::test
