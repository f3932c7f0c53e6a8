// The file-types model: rows from a small table, the type column before and after the fetch,
// sorting by header clicks, swatch colours and a refill that keeps the user's sort.
#include <gtest/gtest.h>

#include <QTimer>

#include "file_types_model.h"
#include "mime_fixture.h"
#include "table_builder.h"
#include "type_cache.h"

namespace dorvale::test {
namespace {

// Ties together what the file-types model needs: a table of files, their totals per extension, and
// the cache that looks up type names and icons. A test adds files, calls Fill once to finish,
// count and hand over, and then reads cells as a view would. FetchAll plays the part of the event
// loop, so type texts arrive exactly when a test wants them. Model is built on Types and Format
// and so is declared after them.
struct TModelFixture {
    TFormatContext Format;
    TFileAssociationDetails Types{QPixmap()};
    TFileTypesModel Model{Types, Format};
    TTableBuilder Table;
    TExtSizes Stats;

    // Finish has to come first: the count runs over the finished list, and the root's total, the
    // base of the shares, is read after it.
    void Fill() {
        Table.Finish();
        Stats.Build(Table.Scan().FileList());
        Model.Fill(Stats, Table.Root()->SubFoldersTotSize);
    }
    // Goes through data with the display role, so it sees the same text a view would show.
    QString Text(int row, int column) const { return Model.data(Model.index(row, column), Qt::DisplayRole).toString(); }
    QStringList Column(int column) const {
        QStringList texts;
        for (int r = 0; r < Model.rowCount(); ++r) texts << Text(r, column);
        return texts;
    }
    // Calls the timer's handler directly until the handler stops the timer, so no event loop has
    // to run.
    void FetchAll() {
        while (Types.Timer()->isActive()) Types.timFassTimer();
    }
};

TEST(FileTypesModel, FilesWithAndWithoutAnExtensionMakeTwoRows) {
    SKIP_WITHOUT_MIME_FIXTURE();
    TModelFixture f;
    // Format is set before Fill, with a fixed locale and unit so that texts do not depend on the
    // machine.
    f.Format.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    f.Format.Unit = TDisplayUnit::Bytes;
    f.Table.File(f.Table.Root(), u"a.TXT", 100);
    f.Table.File(f.Table.Root(), u"b.txt", 200);
    f.Table.File(f.Table.Root(), u"c", 700);
    f.Fill();
    ASSERT_EQ(f.Model.rowCount(), 2);
    ASSERT_EQ(f.Model.columnCount(), kExtColumnCount);
    // Size order: the file without an extension is the larger.
    EXPECT_EQ(f.Column(kExtColExtension), (QStringList{"", ".txt"}));
    EXPECT_EQ(f.Column(kExtColFiles), (QStringList{"1", "2"}));
    // The total is 1000 bytes: 700 for the file without an extension, 100 + 200 for .txt.
    EXPECT_EQ(f.Column(kExtColPercent), (QStringList{"70.0 %", "30.0 %"}));
    EXPECT_FLOAT_EQ(f.Model.data(f.Model.index(1, kExtColPercent), ExtShareRole).toFloat(), 30.0f);
    EXPECT_EQ(f.Model.data(f.Model.index(1, kExtColSize), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    // Before the fetch the type is blank; the row without an extension never waits.
    EXPECT_EQ(f.Column(kExtColType), (QStringList{"(无扩展名)", ""}));
    // A running timer shows that the lookup for .txt is still pending.
    EXPECT_TRUE(f.Types.Timer()->isActive());
    f.FetchAll();
    EXPECT_EQ(f.Column(kExtColType), (QStringList{"(无扩展名)", "Plain text"}));
    // Only .txt went into the cache; the row without an extension has a fixed text and adds no
    // entry.
    EXPECT_EQ(f.Types.Count(), 1);
}

TEST(FileTypesModel, HeaderClicksSortAsTheTableDoes) {
    SKIP_WITHOUT_MIME_FIXTURE();
    TModelFixture f;
    f.Table.File(f.Table.Root(), u"n.dnote", 10);
    f.Table.File(f.Table.Root(), u"m.dmemo", 30);
    f.Table.File(f.Table.Root(), u"t.txt", 20);
    f.Table.File(f.Table.Root(), u"t2.txt", 1);
    f.Fill();
    // Before any click the rows run by size: 30, then 20 + 1 for .txt, then 10.
    EXPECT_EQ(f.Column(kExtColExtension), (QStringList{".dmemo", ".txt", ".dnote"}));
    const struct {
        int Clicked;
        QStringList Order;
    } steps[] = {
        {kExtColExtension, {".dmemo", ".dnote", ".txt"}},
        {kExtColExtension, {".txt", ".dnote", ".dmemo"}},
        {kExtColType, {".dmemo", ".dnote", ".txt"}},  // Dorvale memo, Dorvale note, Plain text
        {kExtColFiles, {".txt", ".dmemo", ".dnote"}},
        {kExtColPercent, {".dmemo", ".txt", ".dnote"}},
        {kExtColPercent, {".dnote", ".txt", ".dmemo"}},
    };
    // The steps share one model, so each starts from the order the last one left. In the click on
    // Files, .dmemo and .dnote tie at one file and keep their order from the sort by type.
    for (const auto& step : steps) {
        f.Model.HeaderClicked(step.Clicked);
        EXPECT_EQ(f.Column(kExtColExtension), step.Order) << step.Clicked;
    }
    // Sorting by type fetched the texts at once.
    EXPECT_EQ(f.Column(kExtColType), (QStringList{"Dorvale note", "Plain text", "Dorvale memo"}));
    // A rebuild keeps the user's order.
    f.Model.Fill(f.Stats, 0);
    // The last click left Percent ascending. All shares are now zero, yet the order holds, because
    // this column is sorted by the size behind the share.
    EXPECT_EQ(f.Column(kExtColExtension), (QStringList{".dnote", ".txt", ".dmemo"}));
    EXPECT_EQ(f.Column(kExtColPercent), (QStringList{"0.0 %", "0.0 %", "0.0 %"}));
}

TEST(FileTypesModel, SwatchesShowThePaletteForTheTopTwelveAndGreyForTheRest) {
    TModelFixture f;
    // Sizes fall from 1000 to 987, so the row number equals the rank and rows 12 and 13 are the
    // ones past the palette.
    for (int i = 0; i < 14; ++i)
        f.Table.File(f.Table.Root(), u"f.k" + std::u16string(1, static_cast<char16_t>(u'a' + i)),
                     static_cast<uint64_t>(1000 - i));
    f.Fill();
    ASSERT_EQ(f.Model.rowCount(), 14);
    for (int r = 0; r < 14; ++r) {
        const uint32_t expected = r < 12 ? kDefaultPalette[static_cast<size_t>(r)] : kOtherTypesColour;
        EXPECT_EQ(f.Model.data(f.Model.index(r, kExtColSwatch), ExtSwatchRole).toUInt(), expected) << r;
    }
    // The swatch role answers in the swatch column only; elsewhere it gives an invalid value.
    EXPECT_FALSE(f.Model.data(f.Model.index(0, kExtColSize), ExtSwatchRole).isValid());
    f.Model.Clear();
    EXPECT_EQ(f.Model.rowCount(), 0);
}

TEST(FileTypesModel, ArrivingDetailsRepaintTheRows) {
    SKIP_WITHOUT_MIME_FIXTURE();
    TModelFixture f;
    f.Table.File(f.Table.Root(), u"n.dnote", 10);
    f.Fill();
    int changed = 0;
    // Connected after Fill and before the fetch, so the count holds just the signals the arriving
    // details cause.
    QObject::connect(&f.Model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    // There is no icon until the fetch has run.
    EXPECT_TRUE(f.Model.data(f.Model.index(0, kExtColExtension), Qt::DecorationRole).isNull());
    f.FetchAll();
    EXPECT_EQ(changed, 1);
    const QPixmap icon = f.Model.data(f.Model.index(0, kExtColExtension), Qt::DecorationRole).value<QPixmap>();
    // Samples one pixel inside the icon to prove that it is the one for this type and not a
    // placeholder.
    EXPECT_EQ(icon.toImage().pixelColor(8, 8), kNoteIconColour);
}

}  // namespace
}  // namespace dorvale::test
