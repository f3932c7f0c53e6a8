// The language: the dialog, switching every caption among the shipped catalogs, a Chinese
// start, and Qt's own texts.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeView>

#include "dorvale_application.h"
#include "ini_file.h"
#include "select_language.h"
#include "temp_dir.h"
#include "translation.h"
#include "window_support.h"

namespace dorvale {
namespace {

// Drives a real main window through its languages and compares the texts it shows with literal
// ones. The fixture builds the window over substitute services and an ini file in a temporary
// folder, from which the stored language code is read back. Captions are collected from live
// widgets, menus and table models, so a text left behind by a switch shows up as a mismatch. The
// program's texts and Qt's own come from separate catalogs, both process-wide, which is why the
// fixture resets both after a test. The cast below is unchecked: the test program must run a
// TDorvaleApplication.
TDorvaleApplication& App() { return static_cast<TDorvaleApplication&>(*QCoreApplication::instance()); }

// Every test leaves the program's and Qt's texts English, as the other tests expect them.
class WindowLanguage : public ::testing::Test {
protected:
    // Runs after a failed ASSERT or a GTEST_SKIP in the test body too, so a test that stops
    // halfway in German does not hand German texts to the next one.
    void TearDown() override {
        SetTranslationLanguage("en");
        App().LoadQtTranslations("en");
    }

    // The language is set before the window is constructed, and the start state names the same
    // code, so the first captions are already in it. The services report no drives and
    // administrator rights, which keeps the machine's own disks out of the results.
    std::unique_ptr<TfrmDorvaleMain> Window(const std::string& language = "en") {
        SetTranslationLanguage(language);
        TStartState start;
        start.LanguageCode = language;
        TWindowServices services;
        services.ListDrives = [] { return std::vector<TDrive>{}; };
        services.IsAdministrator = [](bool) { return true; };
        services.DriveSpace = [](const std::string&) { return TDriveSpace{}; };
        services.SettingsPath = Settings();
        return std::make_unique<TfrmDorvaleMain>(TArguments{"dorvale"}, start, services);
    }

    std::string Settings() const { return Dir.File("Dorvale3.ini"); }
    // A new TIniFile is made at every call, so the check does not rest on values read before a
    // switch. The default "-" is no language code: a key that was not written fails the comparison
    // instead of passing for one.
    std::string StoredLanguage() const { return TIniFile(Settings()).ReadString("frmDorvaleMain", "language", "-"); }

    // As a fixture member it outlives the window, which is local to the test body, so the settings
    // path stays usable until the window is gone.
    TTempDir Dir;
};

// Asks the model, not the header view, so the answer does not depend on whether the table's page
// is showing.
QString Header(const QObject& window, const char* view, int column) {
    return Find<QTreeView>(window, view)->model()->headerData(column, Qt::Horizontal).toString();
}

// Told by the font database's writing systems, not by the glyph lookup the window uses.
bool ChineseFontInstalled() { return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(); }

// The box is built anew at each call, so its button takes its text from the Qt translations
// installed at that moment.
QString QtCancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// A sample from every kind of caption: menus, commands, buttons, labels, hints, pages,
// list entries and the column headers of the three tables.
QStringList SampleCaptions(const TfrmDorvaleMain& w) {
    const auto* pages = Find<QTabWidget>(w, "PageControl1");
    // The order is part of the contract: the lists in the switching test are compared position by
    // position, so a caption added here needs an entry at the same place in all three.
    return {w.menuBar()->actions().at(0)->text(),
            Find<QAction>(w, "actSelectFolder")->text(),
            Find<QAction>(w, "actLanguage")->text(),
            Find<QAction>(w, "actOpen")->text(),
            Find<QAction>(w, "actProperties")->text(),
            Find<QPushButton>(w, "btnScan")->text(),
            Find<QLabel>(w, "lblSelect")->text(),
            Find<QLabel>(w, "lblStatus")->text(),
            Find<QLabel>(w, "lblDrive")->text(),
            Find<QRadioButton>(w, "rbMatchPath")->toolTip(),
            Find<QComboBox>(w, "cbMaxFiles")->itemText(0),
            pages->tabText(0),
            Header(w, "vst", 0),
            Header(w, "vstFiles", 1),
            Header(w, "vstExt", 0),
            w.windowTitle()};
}

TEST_F(WindowLanguage, SwitchingChangesEveryCaptionAndStoresTheCode) {
    struct TCase {
        const char* Code;
        QStringList Captions;
    };
    // The language command shows the code and the language's own name, but the code alone for
    // Chinese where no Chinese font is installed; that expectation is therefore chosen at run
    // time. English comes last to prove that the way back from a translation works too.
    const std::vector<TCase> cases = {
        {"de",
         {"&Datei", "Ordner wählen...", "Sprache... (de Deutsch)", "Datei oder Ordner öffnen", "Eigenschaften", "Scannen", "Laufwerk wählen:", "Bereit...", "k. A.",
          "(Warnung: kann langsam sein!)", "ALLE", "Baumansicht", "Ordner", "Anteil am Laufwerk", "Dateityp",
          "Dorvale v3.10"}},
        {"zh_CHS",
         {"文件(&F)", "选择文件夹...", ChineseFontInstalled() ? "语言... (zh_CHS 简体中文)" : "语言... (zh_CHS)", "打开文件或文件夹", "属性", "扫描", "选择驱动器:", "就绪...",
          "不适用", "(警告: 可能很慢!)", "全部", "树视图", "目录", "占驱动器百分比", "文件类型", "Dorvale v3.10"}},
        {"en",
         {"&File", "Select Folder...", "Language... (en English)", "Open file or folder", "Properties", "Scan", "Select Drive:", "Ready...", "n/a",
          "(Warning: can be slow!)", "ALL", "Tree View", "Folder", "Percent of Drive", "File Type", "Dorvale v3.10"}},
    };
    // One window lives through all the switches, so each case starts from the captions of the one
    // before.
    auto window = Window();
    for (const TCase& c : cases) {
        window->SwitchLanguage(c.Code);
        EXPECT_EQ(SampleCaptions(*window), c.Captions) << c.Code;
        EXPECT_EQ(StoredLanguage(), c.Code);
    }
}

QStringList MenuTexts(const QMenu& menu) {
    QStringList texts{menu.title()};
    for (const QAction* action : menu.actions()) {
        // A submenu is represented by its title, which the recursive call puts first, so its
        // action's text is not added as well. The visibility test applies to plain entries; a
        // submenu is entered even when its action is hidden.
        if (action->menu())
            texts << MenuTexts(*action->menu());
        else if (!action->isSeparator() && action->isVisible())
            texts << action->text();
    }
    return texts;
}

// What a Chinese user sees: every label, button, hint, list entry, page, menu entry and header.
QStringList ShownTexts(const TfrmDorvaleMain& window) {
    QStringList texts;
    // findChildren searches the whole widget tree and does not look at visibility, so labels and
    // buttons hidden at the start are checked as well.
    for (const auto* label : window.findChildren<QLabel*>()) texts << label->text() << label->toolTip();
    for (const auto* button : window.findChildren<QAbstractButton*>()) texts << button->text() << button->toolTip();
    // The tool tip goes in once per entry: a list of three entries adds it three times, an empty
    // list not at all. These repeats also count towards the number of Chinese texts.
    for (const auto* combo : window.findChildren<QComboBox*>())
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i) << combo->toolTip();
    const auto* pages = Find<QTabWidget>(window, "PageControl1");
    for (int i = 0; i < pages->count(); ++i) texts << pages->tabText(i);
    // Relies on every entry of the menu bar opening a menu, as menu() is dereferenced without a
    // test.
    for (const QAction* menu : window.menuBar()->actions()) texts << MenuTexts(*menu->menu());
    for (const char* view : {"vst", "vstFiles", "vstExt"}) {
        const QAbstractItemModel* model = Find<QTreeView>(window, view)->model();
        for (int c = 0; c < model->columnCount(); ++c) texts << model->headerData(c, Qt::Horizontal).toString();
    }
    return texts;
}

TEST_F(WindowLanguage, AChineseStartShowsNoEnglishCaption) {
    auto window = Window("zh_CHS");
    // Names that stay as they are in every language: the language's code, a command, a user and a group among them.
    const QRegularExpression names("Dorvale|NTFS|MFT|USB|Windows|KB|MB|GB|zh_CHS|sudo adduser \\$USER disk|root|disk");
    // Two or more Latin letters in a row pass for English once the names are cut out. Single
    // letters are allowed, because access keys stay Latin: "文件(&F)" leaves just the F.
    const QRegularExpression english("[A-Za-z]{2,}");
    int chinese = 0;
    for (QString text : ShownTexts(*window)) {
        // remove() edits the text in place, so the whole caption is kept for the failure message.
        const QString shown = text;
        text.remove(names);
        EXPECT_FALSE(text.contains(english)) << shown.toStdString();
        if (text.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]"))) ++chinese;
    }
    // An empty text passes the check for English, so a window without captions would pass the
    // loop; this minimum makes sure that translated texts were really seen.
    EXPECT_GT(chinese, 60);
    EXPECT_EQ(Find<QLabel>(*window, "lblDorvale")->text(), "Dorvale v3.10 (64 位)");
}

TEST_F(WindowLanguage, TheDialogListsTheCatalogsAndSwitchesToTheChosenOne) {
    auto window = Window();
    ShowActive(*window);
    QStringList entries, captions;
    int selected = -1;
    // Armed before the command is triggered, because the answer has to come while the dialog is
    // open. It copies what it sees into locals, which are checked after trigger() returns.
    AnswerNextDialog<TfrmSelectLanguage>([&](TfrmSelectLanguage& dialog) {
        auto* list = Find<QComboBox>(dialog, "cbLanguage");
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        selected = list->currentIndex();
        captions << dialog.windowTitle() << Find<QLabel>(dialog, "lblLanguage")->text()
                 << Find<QPushButton>(dialog, "btnOK")->text() << Find<QPushButton>(dialog, "btnCancel")->text();
        // findText gives -1 for a missing entry, which would clear the selection; the entry list
        // is compared in full below.
        list->setCurrentIndex(list->findText("Deutsch (de)"));
        Find<QPushButton>(dialog, "btnOK")->click();
    });
    Find<QAction>(*window, "actLanguage")->trigger();
    EXPECT_EQ(entries, (QStringList{"Deutsch (de)", "English (en)",
                                    ChineseFontInstalled() ? "简体中文 (zh_CHS)" : "(zh_CHS)"}));
    // The language in use is preselected: English is the second entry, index 1.
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(captions, (QStringList{"Language", "Language", "OK", "Cancel"}));
    EXPECT_EQ(Find<QAction>(*window, "actLanguage")->text(), "Sprache... (de Deutsch)");
    EXPECT_EQ(Find<QPushButton>(*window, "btnScan")->text(), "Scannen");
    EXPECT_EQ(StoredLanguage(), "de");
    // The program's own German is already proven above; what follows depends on Qt's catalog being
    // installed. The skip ends the test here, so the Cancel part below is left out as well.
    if (QtCancelText() == "Cancel") GTEST_SKIP() << "Qt's German catalog is missing (qt6-translations-l10n)";
    EXPECT_EQ(QtCancelText(), "Abbrechen");

    // Cancel changes nothing and stores nothing; the dialog now speaks German.
    AnswerNextDialog<TfrmSelectLanguage>([&](TfrmSelectLanguage& dialog) {
        captions = {dialog.windowTitle(), Find<QPushButton>(dialog, "btnOK")->text()};
        // Index 2 is the Chinese entry, a real change from German, so Cancel has something to
        // discard.
        Find<QComboBox>(dialog, "cbLanguage")->setCurrentIndex(2);
        Find<QPushButton>(dialog, "btnCancel")->click();
    });
    Find<QAction>(*window, "actLanguage")->trigger();
    EXPECT_EQ(captions, (QStringList{"Sprache", "OK"}));
    EXPECT_EQ(Find<QPushButton>(*window, "btnScan")->text(), "Scannen");
    EXPECT_EQ(StoredLanguage(), "de");
}

TEST_F(WindowLanguage, QtsOwnTextsFollowEveryShippedLanguage) {
    struct TCase {
        const char* Code;
        const char* Cancel;
    };
    // de_AT has to give the same text as de. English after Chinese shows that a loaded catalog
    // does not linger.
    for (const TCase& c :
         {TCase{"de", "Abbrechen"}, TCase{"de_AT", "Abbrechen"}, TCase{"zh_CHS", "取消"}, TCase{"en", "Cancel"}}) {
        // The first language without a catalog ends the whole test, so the ones after it are not
        // tried.
        if (!App().LoadQtTranslations(c.Code))
            GTEST_SKIP() << "Qt has no catalog for " << c.Code << " (qt6-translations-l10n)";
        EXPECT_EQ(QtCancelText(), c.Cancel) << c.Code;
    }
}

}  // namespace
}  // namespace dorvale
