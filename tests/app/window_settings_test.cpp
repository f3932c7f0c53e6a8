// The settings file through the window: every key saved and restored, odd values mended,
// files that cannot be used.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <map>

#include "temp_dir.h"
#include "tree_columns.h"
#include "window_support.h"

namespace dorvale {
namespace {

// Splits each line at its first '=', so a value may itself contain one: "a=b=c" gives key "a" and
// value "b=c". Lines without '=', such as the section heading, are skipped, and a key that occurs
// twice keeps its last value.
std::map<std::string, std::string> Keys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadText(path));
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    return keys;
}

// Goes through Qt's property system so that one helper serves actions, check boxes and radio
// buttons, which share no checkable base class. An object without the property would read as
// false.
bool Checked(const QObject& window, const char* name) {
    return Find<QObject>(window, name)->property("checked").toBool();
}

// The header belongs to its view, so the reference is good only while the window lives.
QHeaderView& Header(const QObject& window, const char* view) { return *Find<QTreeView>(window, view)->header(); }

// Calling this again with the same path stands for a restart: the settings file is all that the
// two windows have in common.
std::unique_ptr<TfrmDorvaleMain> ShownWindow(const std::string& settings) {
    TFakeSystem system;
    system.SettingsPath = settings;
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    return window;
}

// The first window changes the options and closes, the file is then checked as text, and a second
// window on the same path must show the same state. The inner block destroys the first window
// before the file is read.
TEST(WindowSettings, EveryKeyComesBackAfterARestart) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    // One entry differs from the default palette, so the file check can tell a changed colour
    // (color3) from an untouched one (color11).
    TTypePalette palette = kDefaultPalette;
    palette[3] = 0x00FF00;
    {
        auto window = ShownWindow(path);
        auto* splitter = Find<QSplitter>(*window, "spTreemap");
        // The two sizes must add up to the old total, because a splitter shares out any difference
        // among its panels. With a total of 600 this gives 450 and 150, so the lower panel gets
        // exactly 150.
        splitter->setSizes({splitter->sizes()[0] + splitter->sizes()[1] - 150, 150});
        Find<QAction>(*window, "actDisplayMB")->trigger();
        // A trigger flips an option, so each of these must end up opposite to its default. The
        // treemap is hidden here, after its height was set above.
        for (const char* option : {"actWindowsContextMenu", "actRunAsAdmin", "actCheckForUpdates", "actShowTreemap",
                                   "actShowFileTypes", "actSizeOnDisk"})
            Find<QAction>(*window, option)->trigger();
        Find<QCheckBox>(*window, "cbDontShowWarning")->setChecked(true);
        Find<QRadioButton>(*window, "rbMatchPath")->setChecked(true);
        // moveSection takes visual positions, while 2 is a logical column, hence the conversion
        // first. The column lands in front, which the file must show as col2pos=0.
        Header(*window, "vst").moveSection(Header(*window, "vst").visualIndex(2), 0);
        Header(*window, "vstFiles").resizeSection(0, 123);
        Header(*window, "vstExt").resizeSection(2, 77);
        auto* maxFiles = Find<QComboBox>(*window, "cbMaxFiles");
        // Selects by the number stored with the entry, not by its text or place in the list, so
        // new entries or wording do not disturb the test.
        maxFiles->setCurrentIndex(maxFiles->findData(100));
        Find<QTabWidget>(*window, "PageControl1")->setCurrentIndex(2);
        window->Treemap().FileColors().SetPalette(palette);
        window->close();
    }
    auto keys = Keys(path);
    // Colours are stored as decimal numbers: 0x00FF00 is written as 65280.
    const std::map<std::string, std::string> saved = {
        {"actDisplayMB_Checked", "TRUE"},     {"actDisplayDynamic_Checked", "FALSE"},
        {"actWindowsContextMenu_Checked", "FALSE"}, {"actRunAsAdmin_Checked", "TRUE"},
        {"actCheckForUpdates_Checked", "FALSE"},    {"cbDontShowWarning_Checked", "TRUE"},
        {"rbMatchFilename_Checked", "FALSE"},       {"rbMatchPath_Checked", "TRUE"},
        {"showtreemap", "FALSE"},                   {"showfiletypes", "FALSE"},
        {"col2pos", "0"},                           {"filescol0width", "123"},
        {"extcol2width", "77"},                     {"maxfiles", "100"},
        {"pageindex", "2"},                         {"language", "en"},
        {"color3", std::to_string(0x00FF00)},       {"color11", std::to_string(kDefaultPalette[11])},
        {"LastUpdateCheck", "0"},                   {"panTreemap_Height", "150"},
        {"panExt_Width", "442"},                    {"ShowCmd", "1"},
        {"SizeOnDisk", "TRUE"},
    };
    // A missing key makes operator[] insert an empty string, so it shows up as a failed comparison
    // naming the key and the loop goes on.
    for (const auto& [key, value] : saved) EXPECT_EQ(keys[key], value) << key;
    // For these only the presence is checked, not the value.
    for (const char* key : {"NormPos", "Flags", "PixelsPerInch", "MinMaxPos", "col8width", "filescol5pos", "extcol5pos"})
        EXPECT_EQ(keys.count(key), 1u) << key;
    // Position 0 means the section heading is the very first text in the file, with nothing before
    // it.
    EXPECT_EQ(ReadText(path).find("[frmDorvaleMain]"), 0u);

    auto window = ShownWindow(path);
    EXPECT_TRUE(Checked(*window, "actDisplayMB"));
    EXPECT_TRUE(Checked(*window, "actRunAsAdmin"));
    EXPECT_TRUE(Checked(*window, "actSizeOnDisk"));
    for (const char* off : {"actDisplayDynamic", "actWindowsContextMenu", "actCheckForUpdates",
                            "actShowTreemap", "actShowFileTypes", "rbMatchFilename"})
        EXPECT_FALSE(Checked(*window, off)) << off;
    EXPECT_TRUE(Checked(*window, "cbDontShowWarning"));
    EXPECT_TRUE(Checked(*window, "rbMatchPath"));
    EXPECT_FALSE(Find<QWidget>(*window, "panTreemap")->isVisible());
    EXPECT_FALSE(Find<QWidget>(*window, "panExt")->isVisible());
    // The panel starts hidden, so the saved height can only be seen once it is shown again.
    Find<QAction>(*window, "actShowTreemap")->trigger();
    EXPECT_EQ(Find<QWidget>(*window, "panTreemap")->height(), 150);
    EXPECT_EQ(Header(*window, "vst").logicalIndex(0), 2);
    EXPECT_EQ(Header(*window, "vstFiles").sectionSize(0), 123);
    EXPECT_EQ(Header(*window, "vstExt").sectionSize(2), 77);
    EXPECT_EQ(Find<QComboBox>(*window, "cbMaxFiles")->currentData().toInt(), 100);
    EXPECT_EQ(Find<QTabWidget>(*window, "PageControl1")->currentIndex(), 2);
    EXPECT_EQ(window->Treemap().FileColors().Palette(), palette);
    EXPECT_EQ(window->DisplayUnit(), TDisplayUnit::MB);
}

// While the panel is hidden the splitter no longer tells its height, so the height it last had
// must be remembered. The file is checked after a save with the window open, after closing, and
// through a restart.
TEST(WindowSettings, AHiddenTreemapIsSavedWithTheHeightItHadWhenShown) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    auto window = ShownWindow(path);
    auto* splitter = Find<QSplitter>(*window, "spTreemap");
    splitter->setSizes({splitter->sizes()[0] + splitter->sizes()[1] - 150, 150});
    // Lets the new sizes take effect before the panel is hidden.
    QApplication::processEvents();
    Find<QAction>(*window, "actShowTreemap")->trigger();
    // The splitter lays its panels out again, then another option saves every key.
    window->resize(window->width() + 40, window->height() + 40);
    QApplication::processEvents();
    Find<QAction>(*window, "actDisplayMB")->trigger();
    EXPECT_EQ(Keys(path)["panTreemap_Height"], "150");
    window->close();
    window.reset();
    EXPECT_EQ(Keys(path)["panTreemap_Height"], "150");

    auto restarted = ShownWindow(path);
    Find<QAction>(*restarted, "actShowTreemap")->trigger();
    EXPECT_EQ(Find<QWidget>(*restarted, "panTreemap")->height(), 150);
}

// Each case: the file's text, and what the window shows for it.
TEST(WindowSettings, OddValuesGiveTheirDefaultsOrAreMended) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    // Mixes spellings of yes and no, a word that is neither, numbers out of range, two columns
    // claiming the same position and a window far off the screen. Good values stand among the bad
    // ones to show that each is judged separately.
    WriteText(path,
              "[frmDorvaleMain]\n"
              "actDisplayKB_Checked=yes\n"
              "actDisplayDynamic_Checked=N\n"
              "actWindowsContextMenu_Checked=n\n"
              "actRunAsAdmin_Checked=Y\n"
              "actCheckForUpdates_Checked=maybe\n"
              "rbMatchFilename_Checked=FALSE\n"
              "col0width=-40\n"
              "col0pos=1\ncol1pos=1\n"
              "filescol1width=99999999\n"
              "maxfiles=0\n"
              "pageindex=9\n"
              "showtreemap=YES\n"
              "showfiletypes=\n"
              "panTreemap_Height=1000000000\n"
              "panExt_Width=-3\n"
              "color3=-5\ncolor4=255\ncolor5=16777216\n"
              "NormPos=50000,50000,51264,50601\n");
    auto window = ShownWindow(path);
    EXPECT_TRUE(Checked(*window, "actDisplayKB"));
    EXPECT_FALSE(Checked(*window, "actDisplayDynamic"));
    EXPECT_EQ(window->DisplayUnit(), TDisplayUnit::KB);
    EXPECT_FALSE(Checked(*window, "actWindowsContextMenu"));
    EXPECT_TRUE(Checked(*window, "actRunAsAdmin"));
    EXPECT_TRUE(Checked(*window, "actCheckForUpdates"));   // not a Boolean: the default
    EXPECT_TRUE(Checked(*window, "rbMatchFilename"));      // a radio group keeps one checked
    EXPECT_TRUE(Checked(*window, "actShowTreemap"));
    EXPECT_TRUE(Checked(*window, "actShowFileTypes"));
    QHeaderView& tree = Header(*window, "vst");
    EXPECT_EQ(tree.sectionSize(0), 372);
    // Positions 1 and 1 cannot both hold, so the saved order is dropped as a whole: all columns
    // return to their design places, not just the two that clash.
    for (int c = 0; c < tree.count(); ++c) EXPECT_EQ(tree.visualIndex(c), kTreeColumns[c].Position) << "design order";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Only an upper bound is checked, since the limit depends on the screen the test runs on.
    EXPECT_LE(Header(*window, "vstFiles").sectionSize(1), screen.width());
    EXPECT_EQ(Find<QComboBox>(*window, "cbMaxFiles")->currentData().toInt(), 1000);
    EXPECT_EQ(Find<QTabWidget>(*window, "PageControl1")->currentIndex(), 0);
    EXPECT_LE(Find<QWidget>(*window, "panTreemap")->height(), screen.height());
    EXPECT_LE(window->Treemap().Picture().height(), screen.height());
    const TTypePalette& palette = window->Treemap().FileColors().Palette();
    // Each colour stands alone: -5 is below the range and 16777216 (0x1000000) is one above the
    // largest 24-bit value 0xFFFFFF, so both fall back to the default, while 255 between them is
    // kept.
    EXPECT_EQ(palette[3], kDefaultPalette[3]);
    EXPECT_EQ(palette[4], 255u);
    EXPECT_EQ(palette[5], kDefaultPalette[5]);
    EXPECT_TRUE(screen.intersects(window->geometry())) << "off every screen: onto the primary one";
    // Overlapping the screen is not enough: the top left corner must be on it as well.
    EXPECT_TRUE(screen.contains(window->geometry().topLeft()));
    const QString status = Status(*window);
    for (const char* key : {"actCheckForUpdates_Checked", "col0width", "color3"})
        EXPECT_TRUE(status.contains(key)) << status.toStdString();

    // Closing writes the mended values back, so the odd ones are gone from the file: the clashing
    // positions become 0 and 1, and "maybe" becomes TRUE.
    window->close();
    const auto keys = Keys(path);
    EXPECT_EQ(keys.at("col0pos"), "0");
    EXPECT_EQ(keys.at("col1pos"), "1");
    EXPECT_EQ(keys.at("maxfiles"), "1000");
    EXPECT_EQ(keys.at("actCheckForUpdates_Checked"), "TRUE");
}

TEST(WindowSettings, AFirstStartShowsTheDefaultsAndAMinimisedWindowIsSavedNormal) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    auto window = ShownWindow(path);
    EXPECT_TRUE(Status(*window).contains("...")) << "no warning without a file";
    for (const char* on : {"actDisplayDynamic", "actWindowsContextMenu", "actCheckForUpdates", "actShowTreemap",
                           "actShowFileTypes", "rbMatchFilename"})
        EXPECT_TRUE(Checked(*window, on)) << on;
    EXPECT_FALSE(Checked(*window, "actRunAsAdmin")) << "a first start asks for no rights";
    EXPECT_EQ(Find<QComboBox>(*window, "cbMaxFiles")->currentData().toInt(), 1000);
    // A minimised state must not be kept, or the next start would come up minimised. The file gets
    // 1, the value of a normal window, where a maximised one gets 3.
    window->showMinimized();
    window->close();
    EXPECT_EQ(Keys(path).at("ShowCmd"), "1");
    EXPECT_FALSE(window->isMinimized());
}

TEST(WindowSettings, AMaximisedWindowComesBackMaximised) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    {
        auto window = ShownWindow(path);
        window->showMaximized();
        window->close();
    }
    EXPECT_EQ(Keys(path).at("ShowCmd"), "3");
    // The temporary window lives until the end of this statement, long enough to be asked.
    EXPECT_TRUE(ShownWindow(path)->isMaximized());
}

TEST(WindowSettings, ThePlacementSavedForThisDesktopSizeIsPreferred) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    // Builds the key for the present desktop size, for example "NormPos(1920x1080)".
    const std::string sized = "NormPos(" + std::to_string(desktop.width()) + "x" + std::to_string(desktop.height()) + ")";
    WriteText(path, "[frmDorvaleMain]\nNormPos=5,5,900,300\n" + sized + "=0,10,870,300\n");
    // The offscreen screen is narrower than the window's minimum, so only heights tell.
    auto window = ShownWindow(path);
    // The numbers are left, top, right and bottom, so 0,10,870,300 gives top 10 and height 300 -
    // 10 = 290. The plain key would have given 5 and 295.
    EXPECT_EQ(window->geometry().top(), 10);
    EXPECT_EQ(window->geometry().height(), 290);
    // Now the sized key names another desktop, so the plain one counts. The new window is built
    // before the assignment destroys the old one, so it reads the text written here.
    WriteText(path, "[frmDorvaleMain]\nNormPos=5,5,900,300\nNormPos(1x1)=0,10,870,300\n");
    window = ShownWindow(path);
    EXPECT_EQ(window->geometry().top(), 5);
    EXPECT_EQ(window->geometry().height(), 295);
}

TEST(WindowSettings, AFileThatCannotBeReadGivesTheDefaultsAndOneWarning) {
    TTempDir dir;
    std::filesystem::create_directory(dir.File("folder.ini"));
    // The zero bytes are added as a counted string because a literal would end at the first one.
    // The readable GB line before them must have no effect: the file is refused as a whole.
    WriteText(dir.File("binary.ini"), "[frmDorvaleMain]\nactDisplayGB_Checked=TRUE\n" + std::string(4, '\0'));
    for (const char* name : {"folder.ini", "binary.ini"}) {
        auto window = ShownWindow(dir.File(name));
        EXPECT_TRUE(Checked(*window, "actDisplayDynamic")) << name;
        EXPECT_TRUE(Status(*window).contains("Settings file not read")) << Status(*window).toStdString();
        EXPECT_FALSE(Status(*window).contains('\n'));
        window->close();
    }
    // Closing the window must not have replaced the folder with a settings file.
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.ini")));
}

TEST(WindowSettings, OptionChangesAreSavedAtOnce) {
    TTempDir dir;
    const std::string path = dir.File("Dorvale3.ini");
    auto window = ShownWindow(path);
    const struct {
        const char* Action;
        const char* Key;
        const char* Value;
    } changes[] = {
        {"actDisplayGB", "actDisplayGB_Checked", "TRUE"},
        {"actWindowsContextMenu", "actWindowsContextMenu_Checked", "FALSE"},
        {"actCheckForUpdates", "actCheckForUpdates_Checked", "FALSE"},
        {"actShowTreemap", "showtreemap", "FALSE"},
        {"actShowFileTypes", "showfiletypes", "FALSE"},
    };
    // The file is read again after each trigger with the window still open, so a save made only on
    // closing would fail here. The ASSERT comes first because at() throws on a missing key.
    for (const auto& change : changes) {
        Find<QAction>(*window, change.Action)->trigger();
        const auto keys = Keys(path);
        ASSERT_EQ(keys.count(change.Key), 1u) << change.Action;
        EXPECT_EQ(keys.at(change.Key), change.Value) << change.Action;
    }
    // The exception among the options: the key is already in the file from the saves above and
    // keeps its old value for now. The restart test shows TRUE there once the window has closed.
    Find<QAction>(*window, "actRunAsAdmin")->trigger();
    EXPECT_EQ(Keys(path).at("actRunAsAdmin_Checked"), "FALSE") << "not saved at once";
}

}  // namespace
}  // namespace dorvale
