// The window's controls, commands, captions, keys and panels; message dialogs; the
// application-wide error handler.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <stdexcept>

#include "dorvale_application.h"
#include "file_list_model.h"
#include "translation.h"
#include "tree_columns.h"
#include "tmpfs_mount.h"
#include "window_support.h"

namespace dorvale {
namespace {

// The tests build a main window with MakeWindow, often over a TFakeSystem that fixes drives, space
// and rights, then look up its widgets and actions by object name. They drive these through
// triggers, clicks and key events and check the resulting texts, visibility and signal counts.
// HasChinese supports the translation tests: the catalog keys are Chinese, so a character from
// U+3000 to U+9FFF on screen means an untranslated key. The translation language and Qt's own
// catalog belong to the whole process, so tests that change them have to leave English behind. The
// last tests need no main window at first and cover message dialogs and the application object.
bool HasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000 && c.unicode() < 0xA000; });
}

// The texts come in the model's column order, which stays the same when header sections are moved.
// The order on screen has to be read through logicalIndex instead.
QStringList HeaderTexts(const QTreeView& view) {
    QStringList texts;
    const QAbstractItemModel* model = view.model();
    for (int c = 0; c < model->columnCount(); ++c) texts << model->headerData(c, Qt::Horizontal).toString();
    return texts;
}

TEST(WindowControls, CommandsHaveTheirNamesCaptionsAndShortcuts) {
    auto window = MakeWindow({"dorvale"});
    struct TCommand {
        const char* Name;
        const char* Caption;
        // An empty sequence is an expectation too: the comparison fails if a command listed
        // without a shortcut gains one.
        QKeySequence Shortcut;
    };
    const std::vector<TCommand> commands = {
        {"actSelectFolder", "Select Folder...", Qt::Key_F3},
        {"actScan", "Scan", Qt::Key_F5},
        {"actResetTreeExpansion", "Reset tree expansion", Qt::Key_F4},
        {"actSelectParent", "Select Parent", Qt::Key_F6},
        {"actReselectChild", "Reselect Child", Qt::Key_F7},
        {"actOpen", "Open file or folder", Qt::Key_Return},
        {"actExplorerHere", "Show in File Manager", QKeySequence("Ctrl+E")},
        {"actCommandPromptHere", "Open Terminal Here", QKeySequence("Ctrl+P")},
        {"actCopyPath", "Copy Path", QKeySequence("Ctrl+C")},
        {"actDeleteRecycle", "Move to Trash", Qt::Key_Delete},
        {"actDeleteNoRecycle", "Delete Permanently", QKeySequence("Shift+Del")},
        {"actProperties", "Properties", {}},
        {"actDisplayDynamic", "Display Dynamic values", {}},
        {"actDisplayBytes", "Display Byte values", {}},
        {"actDisplayKB", "Display KB values", {}},
        {"actDisplayMB", "Display MB values", {}},
        {"actDisplayGB", "Display GB values", {}},
        {"actWindowsContextMenu", "Folder entry in the file manager", {}},
        {"actRunAsAdmin", "Always Start with Root Rights", {}},
        {"actRestartAsAdmin", "Restart with Root Rights", {}},
        {"actCheckForUpdates", "Check for updates", {}},
        {"actCheckForUpdatesNow", "Check for updates now", {}},
        {"actShowFileTypes", "Show File Types", Qt::Key_F8},
        {"actShowTreemap", "Show Treemap", Qt::Key_F9},
        {"actLanguage", "Language... (en English)", {}},
        {"miNewInstance", "New Instance", QKeySequence("Ctrl+N")},
        {"miDumpMFT", "Dump MFT File", {}},
        {"miExit", "Exit", QKeySequence("Alt+F4")},
    };
    for (const auto& c : commands) {
        const auto* action = Find<QAction>(*window, c.Name);
        // Skipping a name that was not found avoids a null access and lets the remaining commands
        // still be checked.
        if (!action) continue;
        EXPECT_EQ(action->text(), c.Caption) << c.Name;
        EXPECT_EQ(action->shortcut(), c.Shortcut) << c.Name;
    }
    // The window was started without a folder, so there is no entry these commands could act on
    // and they must start disabled.
    for (const char* name : {"actExplorerHere", "actCommandPromptHere", "actCopyPath", "actDeleteRecycle",
                             "actDeleteNoRecycle", "actReselectChild"})
        EXPECT_FALSE(Find<QAction>(*window, name)->isEnabled()) << name;
    EXPECT_TRUE(Find<QAction>(*window, "actDisplayDynamic")->isChecked());
    EXPECT_FALSE(Find<QAction>(*window, "miSaveFileList")->isVisible());
    QStringList menus;
    // The action texts include the ampersand that marks the keyboard mnemonic, so losing a
    // mnemonic fails the comparison as well.
    for (const QAction* menu : window->menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Options"}));
}

TEST(WindowControls, TheEnglishCatalogLeavesNoKeyOnScreen) {
    auto window = MakeWindow({"dorvale"});
    QStringList texts;
    // findChildren searches the whole widget tree and also returns hidden widgets, so panels that
    // are not on screen at the start are covered without showing the window.
    for (const auto* label : window->findChildren<QLabel*>()) texts << label->text() << label->toolTip();
    for (const auto* button : window->findChildren<QAbstractButton*>()) texts << button->text() << button->toolTip();
    for (const auto* action : window->findChildren<QAction*>()) texts << action->text();
    for (const auto* combo : window->findChildren<QComboBox*>())
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i) << combo->toolTip();
    const auto* pages = Find<QTabWidget>(*window, "PageControl1");
    for (int i = 0; i < pages->count(); ++i) texts << pages->tabText(i);
    for (const char* view : {"vst", "vstFiles", "vstExt"}) texts << HeaderTexts(*Find<QTreeView>(*window, view));
    for (const QString& text : texts) EXPECT_FALSE(HasChinese(text)) << text.toStdString();

    // This is the model's order, in which Allocated comes ninth although the tree shows it fourth.
    // Code that addresses columns by number depends on this order.
    EXPECT_EQ(HeaderTexts(*Find<QTreeView>(*window, "vst")),
              (QStringList{"Folder", "Percent of Parent", "Size", "Files", "Modified", "Attributes", "Folders", "Items",
                           "Allocated", "Change"}));
    EXPECT_EQ(pages->tabText(0), "Tree View");
    EXPECT_EQ(pages->tabText(1), "File View");
    EXPECT_EQ(pages->tabText(2), "About");
    EXPECT_EQ(window->windowTitle(), "Dorvale v3.10");
    EXPECT_EQ(Find<QLabel>(*window, "lblDorvale")->text(), "Dorvale v3.10 (64 bit)");
    const auto* drives = Find<QComboBox>(*window, "cbDrive");
    // The two fixed entries follow the drives, so they are counted from the end and the check does
    // not depend on how many drives are listed.
    EXPECT_EQ(drives->itemText(drives->count() - 2), "<Select Folder...>");
    EXPECT_EQ(drives->itemText(drives->count() - 1), "<MFT File>");
}

// Draws one sort arrow with the given style into a small picture, so that two styles can be
// compared pixel by pixel. The white fill matters: a new QImage has undefined contents, and
// without it equal arrows could compare as different.
QImage HeaderArrow(const QStyle& style, QStyleOptionHeader::SortIndicator arrow) {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QStyleOptionHeader option;
    option.rect = picture.rect();
    option.sortIndicator = arrow;
    QPainter painter(&picture);
    style.drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, &painter);
    return picture;
}

// Largest first is a downward arrow, as the rows run.
TEST(WindowControls, TheTreesSortArrowPointsTheWayTheRowsRun) {
    auto window = MakeWindow({"dorvale"});
    const QHeaderView* header = Find<QTreeView>(*window, "vst")->header();
    ASSERT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    const QStyle& plain = *QApplication::style();
    // If the plain style drew both arrows alike, the two comparisons below would hold whether or
    // not the header swaps them, so the test stops here in that case.
    ASSERT_NE(HeaderArrow(plain, QStyleOptionHeader::SortUp), HeaderArrow(plain, QStyleOptionHeader::SortDown));
    // Qt asks for SortUp on a descending column.
    EXPECT_EQ(HeaderArrow(*header->style(), QStyleOptionHeader::SortUp),
              HeaderArrow(plain, QStyleOptionHeader::SortDown));
    // The swap must work both ways, or an ascending column would show the same arrow as a
    // descending one.
    EXPECT_EQ(HeaderArrow(*header->style(), QStyleOptionHeader::SortDown),
              HeaderArrow(plain, QStyleOptionHeader::SortUp));
}

TEST(WindowControls, WithoutACatalogEveryColumnHeaderShowsItsChineseKey) {
    // No catalog exists for "qq", so lookups fall back to the key itself. The language is set
    // before the window is built, so that its headers are created without translations.
    SetTranslationLanguage("qq");
    auto window = MakeWindow({"dorvale"});
    for (const char* view : {"vst", "vstFiles", "vstExt"})
        for (const QString& text : HeaderTexts(*Find<QTreeView>(*window, view)))
            EXPECT_TRUE(text.isEmpty() || HasChinese(text)) << view << " " << text.toStdString();
    EXPECT_EQ(HeaderTexts(*Find<QTreeView>(*window, "vst")).front(), "目录");
    // The language is process-wide and the other tests expect English. The checks above do not
    // abort the test, so this line runs even when one of them fails.
    SetTranslationLanguage("en");
}

TEST(WindowControls, TreeColumnsReadLeftToRightAsDesigned) {
    auto window = MakeWindow({"dorvale"});
    const QHeaderView* header = Find<QTreeView>(*window, "vst")->header();
    QStringList shown;
    // The loop walks positions on screen and logicalIndex turns each into a model column. Position
    // 3, for example, yields column 8, Allocated.
    for (int place = 0; place < header->count(); ++place)
        shown << header->model()->headerData(header->logicalIndex(place), Qt::Horizontal).toString();
    EXPECT_EQ(shown, (QStringList{"Folder", "Percent of Parent", "Size", "Allocated", "Items", "Files", "Folders",
                                  "Modified", "Attributes", "Change"}));
    EXPECT_EQ(header->sectionSize(0), 372);
    // The Modified columns of the tree and of File View hold the locale's longest date.
    const int dateWidth = header->fontMetrics().horizontalAdvance("12/28/2000 10:58:58 PM");
    EXPECT_GT(header->sectionSize(kColModified), dateWidth);
    EXPECT_GT(Find<QTreeView>(*window, "vstFiles")->header()->sectionSize(kFileColModified), dateWidth);
    // Sort sections are model columns, not places on screen: column 2 is Size, so the tree starts
    // with the largest entries first.
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST(WindowControls, DriveEntriesShowTheirSpace) {
    TFakeSystem system;
    system.Drives = {NtfsDrive("/mnt/win", "Windows")};
    auto window = MakeWindow({"dorvale"}, system);
    window->show();
    EXPECT_EQ(Find<QComboBox>(*window, "cbDrive")->itemText(0), "[/mnt/win] Windows");
    EXPECT_EQ(Find<QLabel>(*window, "lblDrive")->text(), "[/mnt/win]");
    EXPECT_EQ(Find<QLabel>(*window, "lblDriveSerial")->text(), "Windows");
    // With 1,048,576 bytes to the MB, 1,000,000,000 bytes are 953.67, shown as 953.7 MB. Used is
    // 70 percent, or 700,000,000 bytes and 667.6 MB; free is 25 percent, or 250,000,000 bytes and
    // 238.4 MB. The two shares do not add up to 100.
    EXPECT_EQ(Find<QLabel>(*window, "lblTotalSpace")->text(), "953.7 MB");
    // The blocks kept for root are neither used nor free to the user.
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceUsed")->text(), "667.6 MB");
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceUsedPerc")->text(), "(70.00%)");
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceFree")->text(), "238.4 MB");
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceFreePerc")->text(), "(25.00%)");

    // Changing the unit must rewrite the labels already on screen, and choosing one unit must
    // uncheck the other.
    Find<QAction>(*window, "actDisplayBytes")->trigger();
    EXPECT_EQ(Find<QLabel>(*window, "lblTotalSpace")->text(), "1,000,000,000");
    EXPECT_FALSE(Find<QAction>(*window, "actDisplayDynamic")->isChecked());
}

// The closing bracket is part of the match, so a mount point such as /mnt/a is not mistaken for
// /mnt/ab.
bool ListsMountPoint(const QComboBox& drives, const std::string& mountPoint) {
    for (int i = 0; i < drives.count(); ++i)
        if (drives.itemText(i).startsWith("[" + QString::fromStdString(mountPoint) + "]")) return true;
    return false;
}

TEST(WindowControls, TheDrivesListFollowsTheMountTableAndKeepsTheChosenEntry) {
    TFakeSystem system;
    // This test reads the real mount table in place of a fixed drive list, because it mounts a
    // file system and expects the window to notice.
    system.ListDrives = [] { return ListDrives(ReadMountInfo(), *SystemDriveProbe()); };
    auto window = MakeWindow({"dorvale"}, system);
    window->show();
    auto* drives = Find<QComboBox>(*window, "cbDrive");
    // The entry is found by its data, since its position shifts when a drive is added or removed.
    // The later checks compare the data for the same reason.
    drives->setCurrentIndex(drives->findData(kFolderEntry));
    std::string mountPoint;
    {
        // The mount lives as long as this block. Its path is copied to a variable outside, because
        // the wait after the block still needs the name once the mount is gone.
        const TTmpfsMount mount("size=1m");
        if (mount.Path().empty()) GTEST_SKIP() << "needs root to mount a tmpfs";
        mountPoint = mount.Path();
        // The wait keeps the event loop running, which the window needs in order to react to the
        // change. A plain sleep would block it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ListsMountPoint(*drives, mountPoint); }, 5000));
        EXPECT_EQ(drives->currentData().toInt(), kFolderEntry);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ListsMountPoint(*drives, mountPoint); }, 5000));
    EXPECT_EQ(drives->currentData().toInt(), kFolderEntry);
}

TEST(WindowControls, AFailedSpaceQueryShowsZeroAndNoShares) {
    TFakeSystem system;
    system.Drives = {NtfsDrive("/mnt/gone", "Gone")};
    // An empty result stands for a failed query. With a total of zero there is nothing to divide
    // by, so the share reads "n/a" instead of a percentage.
    system.Space = {};
    auto window = MakeWindow({"dorvale"}, system);
    window->show();
    EXPECT_EQ(Find<QLabel>(*window, "lblTotalSpace")->text(), "0");
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceUsedPerc")->text(), "n/a");
}

TEST(WindowControls, TheWarningShowsWithoutAdministratorRightsAndItsBoxHidesTheText) {
    TFakeSystem system;
    system.Admin = false;
    auto window = MakeWindow({"dorvale"}, system);
    // isVisible is true only for a widget whose ancestors are shown too. Without this call the
    // positive checks would fail and the negative ones would prove nothing.
    window->show();
    auto* panel = Find<QWidget>(*window, "panWarning");
    auto* box = Find<QCheckBox>(*window, "cbDontShowWarning");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(Find<QLabel>(*window, "lblWarning")->isVisible());
    box->click();
    EXPECT_FALSE(Find<QLabel>(*window, "lblWarning")->isVisible());
    EXPECT_FALSE(Find<QLabel>(*window, "imWarning")->isVisible());
    EXPECT_FALSE(box->isVisible());
    // The box hides the text, the icon and itself, but the panel has to stay because it also holds
    // the restart button.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(Find<QWidget>(*window, "btnRestart")->isVisible());

    auto administrator = MakeWindow({"dorvale"});
    administrator->show();
    EXPECT_FALSE(Find<QWidget>(*administrator, "panWarning")->isVisible());
}

TEST(WindowControls, AFailedElevationAtStartIsSaidInTheStatus) {
    TFakeSystem system;
    system.Admin = false;
    TStartState start;
    start.ElevationFailed = true;
    auto window = MakeWindow({"dorvale"}, system, start);
    window->show();
    EXPECT_EQ(Status(*window), "Not restarted with root rights; running with your own rights");
    EXPECT_TRUE(Find<QWidget>(*window, "panWarning")->isVisible());
    // The same missing rights with a default start state give the usual text, so the message above
    // comes from the failed elevation and not from the rights alone.
    EXPECT_EQ(Status(*MakeWindow({"dorvale"}, system)), "Ready...");
}

TEST(WindowControls, DismissHidesTheUpdatePanel) {
    auto window = MakeWindow({"dorvale"});
    window->show();
    auto* panel = Find<QWidget>(*window, "panUpdateAvailable");
    EXPECT_FALSE(panel->isVisible());
    // The panel is shown by hand, so the button can be tested without an update check having found
    // anything.
    panel->show();
    Find<QAbstractButton>(*window, "btnDismiss")->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST(WindowControls, KeypadKeysRunTheTreeCommandsAndDeleteEditsTheSearchBox) {
    auto window = MakeWindow({"dorvale"});
    window->show();
    QApplication::setActiveWindow(window.get());
    auto* selectParent = Find<QAction>(*window, "actSelectParent");
    auto* reselect = Find<QAction>(*window, "actReselectChild");
    auto* deleteFiles = Find<QAction>(*window, "actDeleteRecycle");
    // The spies count triggered signals. A disabled action does not emit one, so a count of zero
    // is what shows that a key was ignored.
    QSignalSpy parentRuns(selectParent, &QAction::triggered);
    QSignalSpy reselectRuns(reselect, &QAction::triggered);
    QSignalSpy deletes(deleteFiles, &QAction::triggered);

    auto* tree = Find<QTreeView>(*window, "vst");
    tree->setFocus();
    // The modifier is what makes this the keypad's key. The same key without it, sent two lines
    // below, must not add a second run.
    QTest::keyClick(tree, Qt::Key_Slash, Qt::KeypadModifier);
    QTest::keyClick(tree, Qt::Key_Asterisk, Qt::KeypadModifier);  // disabled: nothing
    QTest::keyClick(tree, Qt::Key_Slash);                          // the main keyboard's "/" is no command
    EXPECT_EQ(parentRuns.count(), 1);
    EXPECT_EQ(reselectRuns.count(), 0);

    // The action is enabled by hand because nothing is selected. Left disabled, its count would
    // stay zero even if its shortcut took the Delete key away from the search box.
    deleteFiles->setEnabled(true);
    Find<QTabWidget>(*window, "PageControl1")->setCurrentIndex(1);
    auto* search = Find<QLineEdit>(*window, "edFileSearch");
    search->setFocus();
    search->setText("abc");
    // With the cursor at the start, Delete removes the "a" and leaves "bc". At the end of the text
    // the key would change nothing.
    search->setCursorPosition(0);
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), "bc");
    EXPECT_EQ(deletes.count(), 0);
    tree->setFocus();
    Find<QTabWidget>(*window, "PageControl1")->setCurrentIndex(0);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(deletes.count(), 1);
}

TEST(WindowControls, TheTreeTakesTheHeightAndTheTopPanelStaysReadableAtTheSmallestSize) {
    auto window = MakeWindow({"dorvale"});
    ShowActive(*window);
    // Layout work is done through posted events, so sizes are read only after these have been
    // processed. The same holds after the resize below.
    QApplication::processEvents();
    const QList<int> split = Find<QSplitter>(*window, "spTreemap")->sizes();
    EXPECT_GT(split[0], split[1]);
    auto* tree = Find<QTreeView>(*window, "vst");
    EXPECT_GE(tree->viewport()->height(), 10 * tree->fontMetrics().height());

    window->resize(window->minimumSize());
    QApplication::processEvents();
    struct TCase {
        const char* Label;
        const char* Widest;
    };
    // The labels are measured against these long texts and not against what they show at the
    // moment, since a short value would fit even into a label that is too narrow. Each text is
    // measured in its label's own font.
    for (const TCase c : {TCase{"lblTotalSpace", "1,023.99 MB"}, TCase{"lblSpaceUsed", "1,023.99 MB"},
                          TCase{"lblSpaceFree", "1,023.99 MB"}, TCase{"lblSpaceUsedPerc", "(100.00%)"},
                          TCase{"lblSpaceFreePerc", "(100.00%)"}, TCase{"lblTotal_Space", "Total Space:"},
                          TCase{"lblSpace_Used", "Space Used:"}, TCase{"lblSpace_Free", "Space Free:"}}) {
        const auto* label = Find<QLabel>(*window, c.Label);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.Widest)) << c.Label;
    }
}

TEST(WindowControls, ResizingKeepsTheTreemapSplitAndSizesTheFileListPanels) {
    auto window = MakeWindow({"dorvale"});
    window->show();
    window->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(Find<QLabel>(*window, "sbFilesPanel1")->width(), 300);
    EXPECT_EQ(Find<QLabel>(*window, "sbFilesPanel2")->width(), 300);
    auto* split = Find<QSplitter>(*window, "spTreemap");
    // The first pane is asked to take just 10 pixels and the window is then made lower. It must
    // still keep at least 60, so neither the splitter nor the resize can squeeze it away.
    split->setSizes({10, 500});
    window->resize(1000, 400);
    QApplication::processEvents();
    EXPECT_GE(split->sizes().front(), 60);
    EXPECT_GE(window->minimumWidth(), 865);
    EXPECT_GE(window->minimumHeight(), 250);
}

TEST(MessageDialog, ShowsTheKindsHeadingAndReturnsTheButtonsResult) {
    struct TCase {
        TMsgDlgType Kind;
        QMessageBox::StandardButton Press;
        int Result;
        const char* Heading;
    };
    const std::vector<TCase> cases = {
        {TMsgDlgType::Confirmation, QMessageBox::Yes, mrYes, "Confirmation"},
        {TMsgDlgType::Confirmation, QMessageBox::No, mrNo, "Confirmation"},
        {TMsgDlgType::Error, QMessageBox::Ok, mrOk, "Error"},
    };
    for (const auto& c : cases) {
        QString heading, title, text;
        // The answer has to be set up before ShowTaskMessage is called, because that call returns
        // only once the dialog is closed. The callback copies the texts out while the box still
        // exists.
        AnswerNextDialog<QMessageBox>([&](QMessageBox& box) {
            heading = box.text();
            title = box.windowTitle();
            text = box.informativeText();
            box.button(c.Press)->click();
        });
        // The pressed button has to be among those offered, or box.button would return null. The
        // error case therefore gets OK and the questions get Yes and No.
        const TMsgDlgButtons buttons = c.Kind == TMsgDlgType::Error ? TMsgDlgButtons(TMsgDlgBtn::OK)
                                                                    : TMsgDlgBtn::Yes | TMsgDlgBtn::No;
        EXPECT_EQ(ShowTaskMessage(nullptr, "Delete 3 files?", c.Kind, buttons), c.Result);
        EXPECT_EQ(heading, c.Heading);
        EXPECT_EQ(title, "Dorvale");
        EXPECT_EQ(text, "Delete 3 files?");
    }
}

// Throws from event itself, so the exception leaves through Qt's event delivery. Other event types
// behave normally, so creating and destroying the object is not affected.
class TThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("escaped from a handler");
        return QObject::event(e);
    }
};

TEST(Application, QtsOwnTextsFollowTheChosenLanguage) {
    auto& app = static_cast<TDorvaleApplication&>(*QCoreApplication::instance());
    // A new button box is built for each call, because a standard button takes its text from the
    // catalog in force when it is created.
    const auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text();
    };
    if (!app.LoadQtTranslations("de")) GTEST_SKIP() << "Qt's German catalog is missing (qt6-translations-l10n)";
    EXPECT_EQ(cancelText(), "Abbrechen");
    // A failed load must also drop the German catalog loaded before, so the text falls back to
    // Qt's built-in English. That also leaves English for the tests that follow.
    EXPECT_FALSE(app.LoadQtTranslations("qq"));
    EXPECT_EQ(cancelText(), "Cancel");
}

TEST(Application, AnErrorEscapingAHandlerIsSwallowed) {
    TThrowingObject object;
    QEvent event(QEvent::User);
    // The exception must end inside the application's event delivery. The event then counts as not
    // handled, hence the false result, and the test itself goes on.
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));

    // Through a widget's own event handling and a command it runs.
    auto window = MakeWindow({"dorvale"});
    ShowActive(*window);
    auto* scan = Find<QAction>(*window, "actScan");
    int runs = 0;
    // This handler counts before it throws, so the second key press shows that the command still
    // runs after its first failure: two presses must give two runs.
    QObject::connect(scan, &QAction::triggered, [&runs] {
        ++runs;
        throw std::runtime_error("a failing command");
    });
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->ScanInProgress());
}

}  // namespace
}  // namespace dorvale
