// The history of scans: which kept scans go when a target has too many or all of them too many
// bytes, and the snapshots a real history folder holds after several scans, readable as targets.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "memory_source.h"
#include "scan_history.h"
#include "scan_sequence.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

// Makes the file list that the functions for dropping and listing scans take, so their rules can
// be checked without a folder on disk.
std::vector<TFolderFile> Files(const std::vector<std::pair<std::string, uint64_t>>& named) {
    std::vector<TFolderFile> files;
    for (const auto& [name, size] : named) files.push_back({name, size});
    return files;
}

TEST(ScanHistory, TheOldestScansGoFirstByTargetAndByBytes) {
    // The second argument is the scan time. Over both targets the order is a1, b1, a2, b2, a3.
    const std::string a1 = KeptScanName("/a", 100), a2 = KeptScanName("/a", 200), a3 = KeptScanName("/a", 300);
    const std::string b1 = KeptScanName("/b", 150), b2 = KeptScanName("/b", 250);
    struct TCase {
        const char* What;
        THistoryLimits Limits;
        std::string Newest;
        std::vector<std::string> Dropped;
    };
    // The five scans hold 50 bytes. With a limit of 35, dropping a1 leaves 40, still too many, and
    // dropping b1 leaves 30. With a limit of 5, even a3's own 10 is too much, yet it stays. In the
    // last case a1 is the newest, so it takes the single place of /a and both a2 and a3 go.
    // Dropped names come in order of time, not by target.
    const TCase cases[] = {
        {"within both limits", {3, 1000}, a3, {}},
        {"two per target", {2, 1000}, a3, {a1}},
        {"one per target", {1, 1000}, a3, {a1, b1, a2}},
        {"bytes: the oldest of any target first", {10, 35}, a3, {a1, b1}},
        {"the scan just kept stays, however large", {10, 5}, a3, {a1, b1, a2, b2}},
        {"a newest that is older than others still stays", {1, 1000}, a1, {b1, a2, a3}},
    };
    // The last two names are not those of kept scans. They are never dropped, nor do their bytes
    // count: the 1000 of notes.txt would otherwise break the first case's limit.
    const auto files = Files({{a1, 10}, {a2, 10}, {a3, 10}, {b1, 10}, {b2, 10}, {"notes.txt", 1000}, {"x-1.dvsnap", 1}});
    for (const TCase& c : cases) EXPECT_EQ(ScansToDrop(files, c.Limits, c.Newest), c.Dropped) << c.What;
}

TEST(ScanHistory, NamesSortByTargetThenTime) {
    // The first 17 characters depend on the target and not on the time, so the scans of one target
    // sort together.
    EXPECT_EQ(KeptScanName("/a", 5).substr(0, 17), KeptScanName("/a", 7).substr(0, 17));
    EXPECT_NE(KeptScanName("/a", 5).substr(0, 17), KeptScanName("/b", 5).substr(0, 17));
    // As plain decimals "999" would sort after "1000", so the name has to write times in a form
    // whose text order is the order of time.
    EXPECT_LT(KeptScanName("/a", 999), KeptScanName("/a", 1000));
    const auto files = Files({{KeptScanName("/a", 5), 1}, {KeptScanName("/b", 9), 1}, {KeptScanName("/a", 7), 1}});
    const std::vector<TKeptScan> scans = KeptScansOf(files, "/a");
    ASSERT_EQ(scans.size(), 2u);
    // Newest first, whatever the order of the files, and without the scan of /b.
    EXPECT_EQ(scans[0].ScanTimeMs, 7);
    EXPECT_EQ(scans[1].ScanTimeMs, 5);
}

// One file f under /srv, 7 bytes long and 4096 on disk. The sequence is run to its end here, so
// the table is ready to be kept.
std::unique_ptr<TNTFS_FILES> SmallResult() {
    const std::string text = "[1,2,{},\n[{\"name\":\"/srv\"},{\"name\":\"f\",\"asize\":7,\"dsize\":4096}]]\n";
    auto s = TNTFS_FILES::CreateNcdu(test::MemorySource({text.begin(), text.end()}), "srv.json");
    EXPECT_EQ(TScanSequence().Run(*s), TScanOutcome::Complete);
    return s;
}

TEST(ScanHistory, AHistoryFolderKeepsTheNewestScansAsSnapshots) {
    TTempDir state;
    auto result = SmallResult();
    TScanHistory history(state.Path(), std::nullopt);
    history.SetLimits({3, uint64_t{1} << 30});
    // Five scans against a limit of three leave the times 5, 4 and 3.
    for (int64_t t = 1; t <= 5; ++t) {
        TSnapshotInfo info{"/srv", t, result->Traits()};
        std::string error;
        ASSERT_TRUE(history.Keep(result->Table(), info, error)) << error;
    }
    // Each target has its own count, so this scan stays although it is older than those left for
    // /srv.
    TSnapshotInfo other{"/other", 2, result->Traits()};
    std::string error;
    ASSERT_TRUE(history.Keep(result->Table(), other, error)) << error;
    // True from Keep does not yet mean a written file. Wait returns the failure text, empty when
    // all went well, and the folder is looked at only after it.
    EXPECT_EQ(history.Wait(), "");
    std::string folder;
    const std::vector<TKeptScan> kept = history.ScansOf("/srv", folder);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.front().ScanTimeMs, 5);
    EXPECT_EQ(kept.back().ScanTimeMs, 3);
    EXPECT_EQ(history.ScansOf("/other", folder).size(), 1u);
    EXPECT_EQ(folder, state.Path() + "/dorvale/history");
    EXPECT_EQ(std::filesystem::status(folder + "/" + kept.front().Name).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto source = OpenScanSource(folder + "/" + kept.front().Name, {}, error);
    ASSERT_TRUE(source) << error;
    auto again = TNTFS_FILES::FromSource(std::move(source));
    ASSERT_EQ(TScanSequence().Run(*again), TScanOutcome::Complete) << again->ErrorMEssage;
    // The snapshot is scanned like any other source, and the 4096 on disk of SmallResult must come
    // out again.
    EXPECT_EQ(again->Root()->SubFoldersTotSizeAlloc, 4096u);
}

TEST(ScanHistory, ALinkInPlaceOfTheHistoryFolderIsNotFollowed) {
    TTempDir state, elsewhere;
    // The link stands where the history's parent folder would be. Keep still accepts the scan; the
    // failure comes out of Wait, and the folder linked to stays empty.
    std::filesystem::create_symlink(elsewhere.Path(), state.Path() + "/dorvale");
    auto result = SmallResult();
    TScanHistory history(state.Path(), std::nullopt);
    std::string error;
    ASSERT_TRUE(history.Keep(result->Table(), TSnapshotInfo{"/srv", 1, result->Traits()}, error)) << error;
    EXPECT_NE(history.Wait(), "");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
}

}  // namespace
}  // namespace dorvale
