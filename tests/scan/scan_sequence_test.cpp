// The scan sequence over dumps built in memory: phase order, what each phase's hooks see,
// a failed read and a hook that stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_image.h"
#include "memory_source.h"
#include "record_builder.h"
#include "scan_sequence.h"

namespace dorvale::test {
namespace {

// Returns the builder and not the bytes, so the caller finishes with Build. The parent is given by
// its record number.
TRecordBuilder File(uint64_t parent, std::u16string_view name, uint64_t size) {
    TRecordBuilder b(1024);
    b.StandardInfo(Ticks(2021, 1, 2)).FileName(Ref(parent), name).NonResidentData(size, {{2, 300}});
    return b;
}

// dir (30) with a.txt, and a larger b.txt in the root.
TMftImage SmallMft() {
    // a.txt names record 30 as its parent, dir and b.txt name record 5, the root folder of an NTFS
    // volume. The two files add up to 905000 bytes, the least the totals may show.
    TMftImage mft(1024);
    mft.Put(30, TRecordBuilder(1024).Folder().StandardInfo(1).FileName(Ref(5, 5), u"dir").Build());
    mft.Put(31, File(30, u"a.txt", 5000).Build());
    mft.Put(45, File(5, u"b.txt", 900000).Build());
    PutSystemRecords(mft);
    return mft;
}

std::vector<uint8_t> SmallDump() { return MakeDump(SmallMft(), 4096); }

// Creation succeeds even for the dump cut short below, since the missing records are noticed only
// in Run. Null is already recorded as a failure; callers assert on it so as not to go on.
std::unique_ptr<TNTFS_FILES> Open(std::vector<uint8_t> dump) {
    std::string error;
    auto s = TNTFS_FILES::CreateDump(MemorySource(std::move(dump)), "test.MFT", error);
    if (!s) ADD_FAILURE() << "CreateDump failed: " << error;
    return s;
}

// Compares neighbours up to the first empty entry; equal ones count as ordered. Writing i + 1 <
// size keeps an empty list from wrapping round, as size - 1 would.
bool InTreeOrder(const TNTFS_FILES& s) {
    const auto& list = s.FileList();
    for (size_t i = 0; i + 1 < list.size() && list[i + 1]; ++i)
        if (TNTFS_FILES::CompareTreeSizeOrder(list[i], list[i + 1]) > 0) return false;
    return true;
}

TEST(ScanSequence, HooksRunAfterTheirPhaseInOrderAdded) {
    auto s = Open(SmallDump());
    ASSERT_TRUE(s);
    std::vector<std::string> seen;
    TScanSequence sequence;
    // The hooks are added as Ordered, Read, Totals, Ordered. The log must follow the phases, and
    // the order of adding only within one phase.
    sequence.After(TScanPhase::Ordered, [&](TNTFS_FILES& scan) {
        seen.push_back(InTreeOrder(scan) && scan.FileList().front() == scan.Root() ? "ordered" : "unordered");
        return true;
    });
    sequence.After(TScanPhase::Read, [&](TNTFS_FILES& scan) {
        // After Read the root is there but its total is still 0, because the sums belong to the
        // next phase.
        seen.push_back(scan.Root() && scan.Root()->SubFoldersTotSize == 0 ? "read" : "read with totals");
        return true;
    });
    sequence.After(TScanPhase::Totals, [&](TNTFS_FILES& scan) {
        seen.push_back(scan.Root()->SubFoldersTotSize >= 905000 ? "totals" : "no totals");
        return true;
    });
    sequence.After(TScanPhase::Ordered, [&](TNTFS_FILES&) {
        seen.push_back("second listener");
        return true;
    });
    EXPECT_EQ(sequence.Run(*s), TScanOutcome::Complete);
    EXPECT_EQ(seen, (std::vector<std::string>{"read", "totals", "ordered", "second listener"}));
}

TEST(ScanSequence, FailedReadRunsNoHookAndKeepsTheError) {
    const TMftImage mft = SmallMft();
    std::vector<uint8_t> dump = mft.Bytes();
    dump.resize(20 * 1024);  // records 20 on are missing; the trailer still claims them
    // Made from the full record count and added after the cut, so the dump still opens. The 20
    // records left do not include dir, a.txt or b.txt.
    const std::vector<uint8_t> trailer = EncodeTrailer(DumpGeometry(1024, 4096, mft.RecordCount()));
    dump.insert(dump.end(), trailer.begin(), trailer.end());
    auto s = Open(dump);
    ASSERT_TRUE(s);
    int hooks = 0;
    TScanSequence sequence;
    for (TScanPhase p : {TScanPhase::Read, TScanPhase::Totals, TScanPhase::Ordered})
        sequence.After(p, [&](TNTFS_FILES&) { return ++hooks > 0; });
    EXPECT_EQ(sequence.Run(*s), TScanOutcome::ReadFailed);
    EXPECT_TRUE(s->WasError);
    EXPECT_FALSE(s->ErrorMEssage.empty());
    EXPECT_EQ(hooks, 0);
}

TEST(ScanSequence, HookThatStopsEndsTheSequenceAfterItsPhase) {
    auto s = Open(SmallDump());
    ASSERT_TRUE(s);
    std::vector<std::string> seen;
    TScanSequence sequence;
    // False takes effect at once: the second hook of the same phase is skipped, and so is the work
    // of the next phase, which leaves the root's total at 0.
    sequence.After(TScanPhase::Read, [&](TNTFS_FILES&) {
        seen.push_back("stop");
        return false;
    });
    sequence.After(TScanPhase::Read, [&](TNTFS_FILES&) {
        seen.push_back("after stop");
        return true;
    });
    sequence.After(TScanPhase::Totals, [&](TNTFS_FILES&) {
        seen.push_back("totals");
        return true;
    });
    EXPECT_EQ(sequence.Run(*s), TScanOutcome::Stopped);
    EXPECT_EQ(seen, std::vector<std::string>{"stop"});
    EXPECT_EQ(s->Root()->SubFoldersTotSize, 0u) << "totals were not computed";
}

}  // namespace
}  // namespace dorvale::test
