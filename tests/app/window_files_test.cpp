// The "File View" page over a real folder walk: the first load when the page opens, typing a
// name or a wildcard, whole-path matches, the row cap, typing during a load, the status bar.
#include <QComboBox>
#include <QHeaderView>
#include <QPaintEngine>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>

#include "file_list_model.h"
#include "temp_dir.h"
#include "window_support.h"

namespace dorvale {
namespace {

// Folders d0..d(n-1), each with files of distinct sizes: a.log, B.LOG and plain ones.
void MakeSizedTree(const std::string& root, int folders, int plain) {
    // One counter runs through all folders, so no two files share a size. With 3 folders and 4
    // plain files each, the 3 * (2 + 4) = 18 files have 1 to 18 bytes, and the last one written is
    // the largest.
    int size = 1;
    for (int d = 0; d < folders; ++d) {
        const std::string folder = root + "/d" + std::to_string(d);
        std::filesystem::create_directories(folder);
        for (const std::string& name : {std::string("a.log"), std::string("B.LOG")})
            WriteText(folder + "/" + name, std::string(size_t(size++), 'x'));
        for (int f = 0; f < plain; ++f) WriteText(folder + "/p" + std::to_string(f), std::string(size_t(size++), 'y'));
    }
}

// Opens a window on the folder, waits for its scan and keeps the widgets the tests use. The
// constructor checks with EXPECT because the ASSERT macros return from the function and cannot be
// used in a constructor; a failed wait is recorded and the test goes on.
struct TFilesWindow {
    explicit TFilesWindow(const std::string& folder) : Window(MakeWindow({"dorvale", folder + "/"})) {
        ShowActive(*Window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Status(*Window).startsWith("Scan completed in "); }, 10000));
        List = Find<QTreeView>(*Window, "vstFiles");
        // The cast is unchecked: the view's model has to be the TFileListModel itself, so a proxy
        // model put in between would break every test here.
        Model = static_cast<TFileListModel*>(List->model());
        Edit = Find<QLineEdit>(*Window, "edFileSearch");
    }
    void OpenPage() { Find<QTabWidget>(*Window, "PageControl1")->setCurrentIndex(1); }
    // Waits until the rows satisfy `done` and no load is running.
    bool WaitRows(const std::function<bool()>& done) {
        // The override cursor is taken as the sign of a running load. Both conditions must hold at
        // the same poll, so a row count that is passed through in mid-load does not end the wait.
        return QTest::qWaitFor([&] { return !QApplication::overrideCursor() && done(); }, 5000);
    }
    // Keeps the order of the rows.
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (int r = 0; r < Model->RowCount(); ++r) out.push_back(Model->FullPath(r).toStdString());
        return out;
    }
    QString Panel(int i) const {
        // The temporary byte array lives until the end of the whole expression, so the pointer
        // stays valid throughout the lookup.
        return Find<QLabel>(*Window, QStringLiteral("sbFilesPanel%1").arg(i).toUtf8().constData())->text();
    }

    // Owns the window; the raw pointers below refer to parts of it and must not be used once it is
    // gone.
    std::unique_ptr<TfrmDorvaleMain> Window;
    QTreeView* List = nullptr;
    TFileListModel* Model = nullptr;
    QLineEdit* Edit = nullptr;
};

TEST(WindowFiles, OpeningThePageListsTheLargestFilesFirst) {
    TTempDir dir;
    MakeSizedTree(dir.Path(), 3, 4);
    TFilesWindow w(dir.Path());
    EXPECT_EQ(w.Model->RowCount(), 0);  // built only when the page opens
    w.OpenPage();
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 18; }));
    for (int r = 1; r < w.Model->RowCount(); ++r)
        EXPECT_GE(w.Model->Record(r - 1)->FileSize, w.Model->Record(r)->FileSize);
    // Sizes run from 1 to 18, so the first row must be the 18-byte file.
    EXPECT_EQ(w.Model->Record(0)->FileSize, 18u);
    EXPECT_TRUE(w.Panel(2).startsWith("(18 files  ")) << w.Panel(2).toStdString();
    EXPECT_EQ(w.Panel(0), "");
    EXPECT_EQ(w.List->header()->sortIndicatorSection(), kFileColSize);
    EXPECT_TRUE(w.Edit->hasFocus());

    // The first panel is blank until rows are selected. Its text is polled rather than read at
    // once, so the update may come through the event loop.
    w.List->selectAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Panel(0).isEmpty(); }, 2000));
    EXPECT_TRUE(w.Panel(0).contains(": 18 ")) << w.Panel(0).toStdString();
}

TEST(WindowFiles, TypingNarrowsByNameOrByWholePath) {
    TTempDir dir;
    MakeSizedTree(dir.Path(), 3, 4);
    TFilesWindow w(dir.Path());
    w.OpenPage();
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 18; }));
    struct TCase {
        const char* Text;
        bool WholePath;
        int Rows;
        const char* EveryPathHolds;
    };
    const TCase cases[] = {
        {"*.log", false, 6, ""},  // wildcards ignore case; B.LOG counts
        {".log", false, 6, ""},        // plain text: a-z compared without case
        {"p3", false, 3, "/p3"},
        {"/d1/", true, 6, "/d1/"},
        {"-app-", true, 18, "-app-"},  // plain text too is sought in the whole path (the scanned folder's name)
        {"-app-", false, 0, ""},
        {"*/d2/*.log", true, 2, "/d2/"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The match mode is set before the text, so the search for the new text already runs in
        // the mode of its case.
        Find<QRadioButton>(*w.Window, c.WholePath ? "rbMatchPath" : "rbMatchFilename")->click();
        w.Edit->setText(c.Text);
        ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == c.Rows; }));
        for (const std::string& path : w.Paths()) EXPECT_NE(path.find(c.EveryPathHolds), std::string::npos) << path;
        // Nothing found is a count too.
        if (c.Rows == 0) {
            EXPECT_EQ(w.Panel(2), "(0 files  Total Size: 0)");
        }
    }
}

TEST(WindowFiles, TheMaximumCapsTheRows) {
    TTempDir dir;
    // 2 folders of 2 + 60 files make 124, which lies between the cap of 100 chosen below and the
    // default of 1,000.
    MakeSizedTree(dir.Path(), 2, 60);
    TFilesWindow w(dir.Path());
    w.OpenPage();
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 124; }));  // all 124: 1,000 by default
    auto* cap = Find<QComboBox>(*w.Window, "cbMaxFiles");
    EXPECT_EQ(cap->itemText(2), "1,000");
    // Looked up by the value stored with the entry, so its position in the list does not matter.
    cap->setCurrentIndex(cap->findData(100));
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 100; }));
    // The cap drops the smallest files: the 124-byte one still leads the 100 rows.
    EXPECT_EQ(w.Model->Record(0)->FileSize, 124u);
    cap->setCurrentIndex(0);
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 124; }));
}

TEST(WindowFiles, TypingDuringALoadBuildsTheListAgain) {
    TTempDir dir;
    // 40 * 302 = 12,080 files, to make a load long enough for typing to fall inside it.
    MakeSizedTree(dir.Path(), 40, 300);
    TFilesWindow w(dir.Path());
    w.OpenPage();
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() > 0; }));
    Find<QRadioButton>(*w.Window, "rbMatchPath")->click();
    Find<QComboBox>(*w.Window, "cbMaxFiles")->setCurrentIndex(0);
    // Types the last letter as soon as the load lets events run.
    bool typed = false;
    QTimer typist;
    // A zero-interval timer fires whenever the event loop gets a turn. The handler does nothing
    // until the override cursor shows a load in progress, then turns "/d3" into "/d31/" exactly
    // once.
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (typed || !QApplication::overrideCursor()) return;
        typed = true;
        w.Edit->setText(w.Edit->text() + "1/");
    });
    typist.start(0);
    w.Edit->setText("/d3");
    // Makes sure that the text really changed during a load before the rows are judged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed; }, 5000));
    // "/d31/" : one folder's 302 files, never those of d3 and d30..d39 together.
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 302; }));
    for (const std::string& path : w.Paths()) EXPECT_NE(path.find("/d31/"), std::string::npos) << path;
}

TEST(WindowFiles, TypingInTheListContinuesTheSearchText) {
    TTempDir dir;
    MakeSizedTree(dir.Path(), 1, 2);
    TFilesWindow w(dir.Path());
    w.OpenPage();
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 4; }));
    w.List->setFocus();
    // The keys go to the list, not to the edit, which must still receive both. Of a.log, B.LOG, p0
    // and p1 only B.LOG contains "b." when case is ignored, hence one row.
    QTest::keyClicks(w.List, "b.");
    EXPECT_EQ(w.Edit->text(), "b.");
    EXPECT_TRUE(w.Edit->hasFocus() || w.Edit->text() == "b.");
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 1; }));
}

// A paint device that keeps the texts drawn on it, so a test can read what a view showed.
class TTextRecorder : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating missing ones, so text arrives in
    // drawTextItem as text and not as shapes.
    TTextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // QPainter stays inactive unless this returns true.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    // Strings are gathered in drawing order; all other drawing is discarded.
    void drawTextItem(const QPointF&, const QTextItem& item) override { Texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList Texts;
};

// Gives QPainter a surface of a fixed size that has no pixels, only the recording engine.
class TRecordingDevice : public QPaintDevice {
public:
    explicit TRecordingDevice(QSize size) : FSize(size) {}
    QPaintEngine* paintEngine() const override { return &FEngine; }
    QStringList Texts() const { return FEngine.Texts; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return FSize.width();
            case PdmHeight: return FSize.height();
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            // Qt reads this metric as the ratio multiplied by a fixed scale and divides it back,
            // so a ratio of 1 has to be returned as the scale itself.
            case PdmDevicePixelRatioScaled: return 1 * static_cast<int>(devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    QSize FSize;
    // Mutable because paintEngine() is const in Qt but must hand out a pointer through which
    // painting adds texts.
    mutable TTextRecorder FEngine;
};

TEST(WindowFiles, ALongPathKeepsItsFileNameInSight) {
    TTempDir dir;
    // Three folder names of 60 letters make a path of over 180 characters, far too wide for the
    // 300-pixel column set below, while each name stays within the usual limit for one path
    // component.
    const std::string deep = dir.File(std::string(60, 'a') + "/" + std::string(60, 'b') + "/" + std::string(60, 'c'));
    std::filesystem::create_directories(deep);
    WriteText(deep + "/report-final.txt", "x");
    TFilesWindow w(dir.Path());
    w.OpenPage();
    ASSERT_TRUE(w.WaitRows([&] { return w.Model->RowCount() == 1; }));
    w.List->header()->resizeSection(kFileColName, 300);
    TRecordingDevice device(w.List->viewport()->size());
    // Draws the viewport straight into the recorder, without the column header.
    w.List->viewport()->render(&device);
    const QStringList texts = device.Texts();
    // No name in the tree contains an ellipsis, so a text with one is a path the view shortened.
    const auto shown = std::find_if(texts.begin(), texts.end(), [](const QString& t) { return t.contains(u'…'); });
    ASSERT_NE(shown, texts.end()) << texts.join(" | ").toStdString();
    // With the file name whole at the end and the leading slash still at the start, the cut must
    // lie in the middle.
    EXPECT_TRUE(shown->endsWith("report-final.txt")) << shown->toStdString();
    EXPECT_TRUE(shown->startsWith("/")) << shown->toStdString();
}

}  // namespace
}  // namespace dorvale
