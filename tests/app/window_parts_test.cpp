// The parts hear what changed in the result and the busy state, without a window.
#include <gtest/gtest.h>

#include <string>

#include "table_builder.h"
#include "window_parts.h"

namespace dorvale {
namespace {

// Both parts append to one string held by reference, as name, word and semicolon, so the log shows
// the order between the parts too. The string must outlive them.
struct TRecordingPart : TWindowPart {
    std::string& Log;
    char Name;
    TRecordingPart(std::string& log, char name) : Log(log), Name(name) {}
    void Note(const char* what) { Log += std::string(1, Name) + what + ";"; }
    void BusyChanged(bool busy) override { Note(busy ? "busy" : "idle"); }
    void ResultChanged(const TNTFS_FILES* result) override { Note(result ? "result" : "none"); }
    void ItemsRemoved() override { Note("removed"); }
    void TotalsChanged() override { Note("totals"); }
    void DisplayUnitChanged(TDisplayUnit unit) override { Note(unit == TDisplayUnit::MB ? "MB" : "unit"); }
};

TEST(WindowParts, EveryPartHearsRemovalsRecountsAndTheBusyStateInCreationOrder) {
    std::string log;
    TRecordingPart a(log, 'a'), b(log, 'b');
    TWindowParts parts;
    parts.Add({&a, &b});
    TScanResult result;
    TBusyState busy;
    parts.Follow(result, busy);

    test::TTableBuilder table;
    TMFT_RECORD* file = table.File(table.Root(), u"f.txt", 10);
    table.Finish();
    // Adopt fires none of the parts' calls by itself, which is why ResultChanged is called by hand
    // two lines further on.
    ASSERT_TRUE(result.Adopt(table.Take()));
    EXPECT_EQ(log, "") << "the scan command shows a new result itself, in its order";
    parts.ResultChanged(result.Scan());
    const auto& list = result.Scan()->FileList();
    // MarkRemoved takes a position in the file list and not a record, so the pointer is turned
    // into its index first. Marking brings "removed"; the totals are told by the recount that
    // follows.
    result.MarkRemoved(static_cast<size_t>(std::find(list.begin(), list.end(), file) - list.begin()));
    result.RecountRemoved();
    { const TBusyState::TGuard work(busy, [] {}, TBusyWork::Delete); }
    parts.DisplayUnitChanged(TDisplayUnit::MB);
    // The guard's short block gives "busy" when it is built and "idle" at its closing brace.
    EXPECT_EQ(log, "aresult;bresult;aremoved;bremoved;atotals;btotals;abusy;bbusy;aidle;bidle;aMB;bMB;");
}

}  // namespace
}  // namespace dorvale
