// The table does not depend on the listing threads, the descriptor budget or how far listing
// runs ahead; cancelling stops the walk and keeps what was listed.
#include <gtest/gtest.h>

#include <random>

#include "walk_tree.h"

namespace dorvale::test {
namespace {

// A few thousand entries: folders of every width down to six levels, empty ones, and one
// folder whose listing takes several reads.
void MakeGeneratedTree(const TTempTree& t) {
    // A fixed seed, with plain remainders instead of library distributions, gives the same tree on
    // every run: the standard fixes the generator's sequence but not what distributions make of
    // it.
    std::mt19937 rng(1234);
    std::vector<std::pair<std::string, int>> todo = {{"", 0}};
    while (!todo.empty()) {
        // Taken as a copy, since pop_back destroys the element. Each stored path is empty or ends
        // in a slash, so names can be appended directly.
        const auto [rel, depth] = todo.back();
        todo.pop_back();
        // Six folders at the top, none to three in each folder at depths 1 to 5, and none at depth
        // 6, which ends the loop.
        const int folders = depth == 0 ? 6 : depth < 6 ? static_cast<int>(rng() % 4) : 0;
        const int files = static_cast<int>(rng() % 12);
        for (int f = 0; f < files; ++f) t.File(rel + "file" + std::to_string(f), rng() % 9000);
        for (int d = 0; d < folders; ++d) {
            const std::string sub = rel + "dir" + std::to_string(d);
            t.Dir(sub);
            todo.emplace_back(sub + "/", depth + 1);
        }
    }
    t.Dir("wide");
    const std::string longName(60, 'n');
    for (int i = 0; i < 2500; ++i) t.File("wide/" + longName + std::to_string(i), 1);
}

TEST(WalkThreads, TableIsIdenticalRecordForRecordWhateverTheThreads) {
    TTempTree t;
    MakeGeneratedTree(t);
    t.Sync();
    TWalkOptions single;
    single.Threads = 1;
    const std::string reference = TableText(*Walk(t.Path(), single));
    // TableText writes one line per record, so this guards against a tree too small to put the
    // threads to work.
    ASSERT_GT(std::count(reference.begin(), reference.end(), '\n'), 3000);

    // Thread count, budget and lead are varied separately first; the last row combines small
    // values of all three.
    const struct {
        int Threads, Budget, Ahead;
    } variants[] = {{2, 0, 0}, {8, 0, 0}, {8, 1, 0}, {8, 0, 16}, {3, 2, 1}};
    for (const auto& v : variants) {
        TWalkOptions options;
        options.Threads = v.Threads;
        options.MaxOpenFolders = v.Budget;
        options.MaxListedAhead = v.Ahead;
        auto scan = Walk(t.Path(), options);
        ASSERT_FALSE(scan->WasError) << scan->ErrorMEssage;
        EXPECT_EQ(TableText(*scan), reference)
            << "threads " << v.Threads << ", budget " << v.Budget << ", ahead " << v.Ahead;
    }
}

TEST(WalkThreads, CancellingStopsBeforeTheNextFolderAndKeepsWhatWasListed) {
    TTempTree t;
    MakeGeneratedTree(t);
    // The size of an uncancelled walk is the upper bound for the cancelled ones below.
    const size_t full = Walk(t.Path())->FileList().size();
    for (int threads : {1, 8}) {
        TWalkOptions options;
        options.Threads = threads;
        // Walk would run the scan at once; here the callback has to be in place before processing
        // starts.
        auto scan = TNTFS_FILES::CreateSlow(t.Path(), options);
        int reports = 0;
        scan->OnProgress = [&](int32_t, int64_t, int64_t) {
            // Testing for equality requests the cancel once, even if further reports arrive
            // afterwards.
            if (++reports == 10) scan->CancelProcess();
        };
        scan->ProcessMFTRecords(true);
        EXPECT_FALSE(scan->WasError);
        EXPECT_TRUE(scan->Cancelled());
        const size_t kept = scan->FileList().size();
        // More than one record shows that listed entries were kept, and fewer than the full count
        // shows that the walk really stopped early.
        EXPECT_GT(kept, 1u);
        EXPECT_LT(kept, full);
        const TMFT_RECORD* root = RootOf(*scan);
        // The partial table must still be one tree: no kept record may have lost its chain of
        // parents to the root.
        for (const TMFT_RECORD* r : scan->FileList()) EXPECT_TRUE(r == root || TNTFS_FILES::IsAncestor(root, r));
    }
}

}  // namespace
}  // namespace dorvale::test
