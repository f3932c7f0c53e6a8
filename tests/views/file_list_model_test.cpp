// The file list's model: cells, header-click directions and the comparers of each column,
// and selection totals summed over overlapping row ranges.
#include <gtest/gtest.h>

#include <QItemSelection>

#include "file_list_model.h"
#include "table_builder.h"
#include "tree_roles.h"
#include "upcase.h"
#include "value_format.h"

namespace dorvale::test {
namespace {

// Sets up two folders with three files, 700 bytes in all, and gives them to the model as rows Old,
// New, Same. The tests then read cells through Qt's data roles, change the order by header clicks
// or SetSort, and compare the result with Rows as record pointers. The model is built on Format
// and gets the table by address, so both are declared before it and outlive it.
struct FileListModelTest : ::testing::Test {
    void SetUp() override {
        ResetUpcaseTable();
        // A fixed locale keeps texts such as "42.9 %" the same on every machine.
        Format.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
        TMFT_RECORD* b = Table.Folder(Table.Root(), u"b");
        TMFT_RECORD* a = Table.Folder(Table.Root(), u"a");
        // The last argument holds the attributes: 0x22 on Old is read back below as an H and grey
        // text, 0x820 on New as the highlight colour.
        Old = Table.File(b, u"old.txt", 300, kWinterNoon, 0x22);
        New = Table.File(a, u"new.txt", 100, kSummerNoon, 0x820);
        Same = Table.File(a, u"same.txt", 300, kSummerNoon);
        Table.Finish();
        // Rows stay in the order given until something sorts them, and the cell tests rely on Old
        // being row 0 and New row 1.
        Model.SetRows(&Table.Scan(), {Old, New, Same});
    }
    std::vector<const TMFT_RECORD*> Rows() const {
        std::vector<const TMFT_RECORD*> out;
        for (int r = 0; r < Model.RowCount(); ++r) out.push_back(Model.Record(r));
        return out;
    }

    TFormatContext Format;
    TTableBuilder Table;
    TFileListModel Model{Format};
    TMFT_RECORD* Old;
    TMFT_RECORD* New;
    TMFT_RECORD* Same;
};

TEST_F(FileListModelTest, CellsShowPathShareSizesAndColours) {
    const QModelIndex first = Model.index(0, kFileColName);
    EXPECT_EQ(first.data().toString(), "C:\\b\\old.txt");
    // The share is taken of the 700 bytes of all three files: 300 / 700 is 42.857 %, shown rounded
    // to one decimal.
    EXPECT_FLOAT_EQ(Model.index(0, kFileColPercent).data(ShareRole).toFloat(), 300.f / 700.f * 100.f);
    EXPECT_EQ(Model.index(0, kFileColPercent).data().toString(), "42.9 %");
    EXPECT_EQ(Model.index(0, kFileColAttributes).data().toString().toStdString().find('H') != std::string::npos, true);
    EXPECT_EQ(first.data(TextColourRole).toInt(), static_cast<int>(TTextColour::GrayText));
    EXPECT_EQ(Model.index(1, kFileColName).data(TextColourRole).toInt(), static_cast<int>(TTextColour::Highlight));
    EXPECT_EQ(first.data(ExtensionRole).toString(), ".TXT");
    // The mask picks out the horizontal flag, as the role's value may carry a vertical one as
    // well.
    EXPECT_EQ(Model.index(0, kFileColSize).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
}

TEST_F(FileListModelTest, HeaderClicksSortEachColumnAsDescribed) {
    Model.HeaderClick(kFileColName);
    EXPECT_EQ(Model.SortOrder(), Qt::AscendingOrder);
    // Names sort by full path, so both files in C:\a come before the one in C:\b.
    EXPECT_EQ(Rows(), (std::vector<const TMFT_RECORD*>{New, Same, Old}));
    Model.HeaderClick(kFileColModified);
    EXPECT_EQ(Model.SortOrder(), Qt::DescendingOrder);
    // New and Same have the same time. The tie is settled by path, and descending order reverses
    // that too, so same.txt precedes new.txt.
    EXPECT_EQ(Rows(), (std::vector<const TMFT_RECORD*>{Same, New, Old}));
    Model.HeaderClick(kFileColSize);
    EXPECT_EQ(Rows(), (std::vector<const TMFT_RECORD*>{Old, Same, New}));  // ties: later path first when descending
    // A second click on the same column only flips the direction; the tie at 300 now puts
    // C:\a\same.txt before C:\b\old.txt.
    Model.HeaderClick(kFileColSize);
    EXPECT_EQ(Model.SortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(Rows(), (std::vector<const TMFT_RECORD*>{New, Same, Old}));
    Model.HeaderClick(kFileColAttributes);
    // A newly clicked column starts in its own direction, whatever the last one used: ascending
    // for name and attributes, descending for time and size.
    EXPECT_EQ(Model.SortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(Rows(), (std::vector<const TMFT_RECORD*>{Same, Old, New}));
}

TEST_F(FileListModelTest, SelectionTotalsCountOverlappingRangesOnce) {
    QItemSelection selection;
    EXPECT_TRUE(Model.SelectionTotals(selection).Empty);
    selection.select(Model.index(0, 0), Model.index(1, kFileColumnCount - 1));
    // Appended as a range of its own so that row 1 lies in both. Adding range by range would give
    // four files and 800 bytes instead of three and 700.
    selection.push_back(QItemSelectionRange(Model.index(1, 0), Model.index(2, 0)));
    const TSelectionTotals totals = Model.SelectionTotals(selection);
    EXPECT_FALSE(totals.Empty);
    EXPECT_EQ(totals.Files, 3);
    EXPECT_EQ(totals.Size, 700u);
}

// The Change column shows the signed change in the display unit, empty for what did not change
// or without a comparison, and sorts by magnitude, largest first when descending.
TEST_F(FileListModelTest, TheChangeColumnShowsAndSortsBySizeChanges) {
    EXPECT_EQ(Model.index(0, kFileColChange).data().toString(), "");
    // Same is left out on purpose, to get a row without a change. The map is handed over by
    // address and stays in scope until the null call below.
    const TEntryChanges changes{{Old, {-700}}, {New, {100}}};
    Model.SetChanges(&changes);
    // Set after the model was built: the cells must follow the current Format, which also makes
    // the expected texts.
    Format.Unit = TDisplayUnit::Bytes;
    EXPECT_EQ(Model.index(0, kFileColChange).data().toString(), SignedSizeText(-700, Format));
    EXPECT_EQ(Model.index(1, kFileColChange).data().toString(), SignedSizeText(100, Format));
    EXPECT_EQ(Model.index(2, kFileColChange).data().toString(), "");
    Model.SetSort(kFileColChange, true);
    // The sign is ignored for the order: 700, then 100, then the row without a change.
    EXPECT_EQ(Rows(), (std::vector<const TMFT_RECORD*>{Old, New, Same}));
    Model.HeaderClick(kFileColChange);
    EXPECT_EQ(Rows(), (std::vector<const TMFT_RECORD*>{Same, New, Old}));
    Model.SetChanges(nullptr);
    EXPECT_EQ(Model.index(0, kFileColChange).data().toString(), "");
}

// By size on disk the share and the order by size follow the allocation.
TEST(FileListMeasure, SizeOnDiskSharesAndSortsByAllocation) {
    TFormatContext format;
    TTableBuilder table;
    TMFT_RECORD* sparse = table.File(table.Root(), u"disk.img", uint64_t{5} << 30);
    // Five GiB long with nothing allocated, so the two measures rank this file at opposite ends.
    sparse->AllocSize = 0;
    TMFT_RECORD* real = table.File(table.Root(), u"real.bin", 3 * 4096);
    table.Finish();
    TFileListModel model(format);
    model.SetRows(&table.Scan(), {real, sparse});
    // No sort was chosen, so this uses the model's initial order, which is by size with the
    // largest first.
    model.SortRows();
    EXPECT_EQ(model.Record(0), sparse);
    model.SetMeasure(TSizeMeasure::Allocation);
    model.SortRows();
    EXPECT_EQ(model.Record(0), real);
    // The real file holds all the allocated bytes, so the share's total has to switch to
    // allocation along with the order.
    EXPECT_FLOAT_EQ(model.index(0, kFileColPercent).data(ShareRole).toFloat(), 100.f);
    EXPECT_FLOAT_EQ(model.index(1, kFileColPercent).data(ShareRole).toFloat(), 0.f);
}

}  // namespace
}  // namespace dorvale::test
