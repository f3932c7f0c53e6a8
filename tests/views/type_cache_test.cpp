// The type cache: answers from the MIME database and the icon theme, icons shared by icon
// name, and the fetch timer that queues, fetches a few at a time and stops when idle.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include "mime_fixture.h"
#include "type_cache.h"

namespace dorvale::test {
namespace {

const QColor kGenericColour{0x10, 0xA0, 0x40};

QPixmap Generic() {
    QPixmap icon(16, 16);
    icon.fill(kGenericColour);
    return icon;
}

QColor Centre(const QPixmap& icon) { return icon.toImage().pixelColor(8, 8); }

void FetchAll(TFileAssociationDetails& types) {
    for (int tick = 0; tick < 10000 && types.Timer()->isActive(); ++tick) types.timFassTimer();
}

TEST(TypeCache, DescriptionsComeFromTheMimeDatabaseAtMostEightyUnits) {
    SKIP_WITHOUT_MIME_FIXTURE();
    TFileAssociationDetails types(Generic());
    const struct {
        const char* Extension;
        QString Description;
    } cases[] = {
        {".dnote", "Dorvale note"},
        {".DNOTE", "Dorvale note"},  // one entry whatever the case
        {".txt", "Plain text"},
        {".c", "Lower-case c source"},  // asked in lower case: the case-sensitive "*.C" stays out
        {".C", "Lower-case c source"},
        {".nosuchtype", "Unknown data"},
        {".dlong", QString("A type whose description runs on well past the eighty characters that the table keeps of it").left(80)},
    };
    for (const auto& c : cases) EXPECT_FALSE(types.DescriptionOf(c.Extension)) << c.Extension;
    FetchAll(types);
    for (const auto& c : cases) EXPECT_EQ(types.DescriptionOf(c.Extension).value_or("?"), c.Description) << c.Extension;
    EXPECT_EQ(types.Count(), 5);
}

TEST(TypeCache, IconsComeFromTheThemeByIconNameAndAreSharedByIt) {
    SKIP_WITHOUT_MIME_FIXTURE();
    TFileAssociationDetails types(Generic());
    for (const char* e : {".dnote", ".dmemo", ".txt", ".nosuchtype"}) EXPECT_TRUE(types.IconOf(e).isNull()) << e;
    FetchAll(types);
    const QPixmap note = types.IconOf(".dnote"), memo = types.IconOf(".dmemo");
    EXPECT_EQ(Centre(note), kNoteIconColour);
    EXPECT_EQ(note.cacheKey(), memo.cacheKey());
    // The theme has neither text-plain nor a generic name for them: the generic icon, once.
    EXPECT_EQ(Centre(types.IconOf(".txt")), kGenericColour);
    EXPECT_EQ(types.IconOf(".txt").cacheKey(), types.IconOf(".nosuchtype").cacheKey());
    EXPECT_EQ(types.IconCount(), 2);
    EXPECT_EQ(note.size(), QSize(16, 16));
}

TEST(TypeCache, BlankExtensionsAreNeverQueued) {
    TFileAssociationDetails types(Generic());
    for (const char* blank : {"", " ", "   "}) {
        EXPECT_EQ(types.AddExtension(blank), -1);
        EXPECT_FALSE(types.DescriptionOf(blank));
        EXPECT_TRUE(types.IconOf(blank).isNull());
    }
    types.AddFile("README");
    EXPECT_EQ(types.Count(), 0);
    EXPECT_FALSE(types.Timer()->isActive());
}

TEST(TypeCache, TheTimerFetchesAFewPerTickAndStopsWhenNothingIsLeft) {
    SKIP_WITHOUT_MIME_FIXTURE();
    TFileAssociationDetails types(Generic());
    QSignalSpy arrived(&types, &TFileAssociationDetails::DetailsArrived);
    const int queued = 2 * TFileAssociationDetails::kFetchPerTick + 1;
    for (int i = 0; i < queued; ++i) types.AddFile(QString("f.x%1").arg(i));
    types.AddFile("again.X0");
    EXPECT_EQ(types.Count(), queued);
    EXPECT_TRUE(types.Timer()->isActive());
    EXPECT_EQ(types.Timer()->interval(), TFileAssociationDetails::kFetchInterval);

    const int expectedPending[] = {queued - TFileAssociationDetails::kFetchPerTick, 1, 0};
    for (int pending : expectedPending) {
        types.timFassTimer();
        EXPECT_EQ(types.PendingCount(), pending);
    }
    EXPECT_EQ(arrived.count(), 3);
    EXPECT_FALSE(types.Timer()->isActive());
    // An idle tick repaints nothing and leaves the timer off.
    types.timFassTimer();
    EXPECT_EQ(arrived.count(), 3);
    EXPECT_FALSE(types.Timer()->isActive());
    // A known extension does not start it again; a new one does.
    types.AddFile("known.x1");
    EXPECT_FALSE(types.Timer()->isActive());
    types.AddFile("new.y");
    EXPECT_TRUE(types.Timer()->isActive());
}

TEST(TypeCache, FetchingOneAtOnceLeavesTheRestQueued) {
    SKIP_WITHOUT_MIME_FIXTURE();
    TFileAssociationDetails types(Generic());
    types.AddExtension(".txt");
    types.FetchNow(".dnote");
    EXPECT_EQ(types.DescriptionOf(".dnote").value_or("?"), "Dorvale note");
    EXPECT_FALSE(types.DescriptionOf(".txt"));
    types.timFassTimer();
    EXPECT_EQ(types.DescriptionOf(".txt").value_or("?"), "Plain text");
    EXPECT_FALSE(types.Timer()->isActive());
}

}  // namespace
}  // namespace dorvale::test
