// The English and German windows speak as Linux desktops do: everything they offer, read as
// assistive technology reads it, names no Windows notion; the notice names the device that
// cannot be read; the language dialog names each language in a way its fonts can draw.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

#include "select_language.h"
#include "translation.h"
#include "window_support.h"

namespace dorvale {
namespace {

TDrive NtfsDrive() {
    TDrive d;
    d.MountPoint = "/mnt/win";
    d.Device = "/dev/sdb1";
    d.FileSystemName = "NTFS";
    d.Kind = TDriveKind::Fixed;
    return d;
}

// Every name, description and value of the accessible tree below `node`: the menu bar leads
// into each menu and its entries, hidden panels and pages included.
void CollectAccessibleTexts(QAccessibleInterface* node, QStringList& texts, int depth = 0) {
    if (!node || depth > 64) return;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        if (const QString text = node->text(kind); !text.isEmpty()) texts << text;
    for (int i = 0; i < node->childCount(); ++i) CollectAccessibleTexts(node->child(i), texts, depth + 1);
}

QStringList AccessibleTexts(TfrmDorvaleMain& window) {
    QStringList texts;
    CollectAccessibleTexts(QAccessible::queryAccessibleInterface(&window), texts);
    return texts;
}

// Every command's text and hint: the item menu is made from the commands only when asked for.
QStringList CommandTexts(const TfrmDorvaleMain& window) {
    QStringList texts;
    for (const QAction* action : window.findChildren<QAction*>()) texts << action->text() << action->toolTip();
    return texts;
}

class WindowWords : public ::testing::Test {
protected:
    void TearDown() override { SetTranslationLanguage("en"); }

    // A window without the right to read the NTFS drive's device, so the notice shows too.
    std::unique_ptr<TfrmDorvaleMain> Window(const std::string& language) {
        SetTranslationLanguage(language);
        TFakeSystem system;
        system.Admin = false;
        system.Drives = {NtfsDrive()};
        TStartState start;
        start.LanguageCode = language;
        auto window = MakeWindow({"dorvale"}, system, start);
        window->show();
        return window;
    }
};

TEST_F(WindowWords, TheEnglishAndGermanWindowsNameNoWindowsNotion) {
    const QRegularExpression windowsWords(
        "Recycle Bin|Command Prompt|Explorer|Administrator|Run as|Windows|Eingabeaufforderung|ausführen|"
        "\\b[A-Z]:\\\\");
    struct TCase {
        const char* Language;
        QStringList Expected;  // the Linux words that stand in their place
    };
    const std::vector<TCase> cases = {
        {"en", {"Move to Trash", "Delete Permanently", "Open Terminal Here", "Show in File Manager",
                "Folder entry in the file manager", "Restart with Root Rights", "Always Start with Root Rights"}},
        {"de", {"In den Papierkorb verschieben", "Endgültig löschen", "Terminal hier öffnen", "Im Dateimanager anzeigen",
                "Ordnereintrag im Dateimanager", "Mit Root-Rechten neu starten", "Immer mit Root-Rechten starten"}},
    };
    for (const TCase& c : cases) {
        auto window = Window(c.Language);
        const QStringList accessible = AccessibleTexts(*window);
        // The walk reaches the menus' entries and the notice, not only the top of the window.
        EXPECT_TRUE(accessible.contains(Find<QAction>(*window, "actCheckForUpdatesNow")->text())) << c.Language;
        EXPECT_TRUE(accessible.contains(Find<QLabel>(*window, "lblWarning")->text())) << c.Language;
        const QStringList texts = accessible + CommandTexts(*window);
        for (const QString& text : texts) EXPECT_FALSE(text.contains(windowsWords)) << c.Language << ": " << text.toStdString();
        for (const QString& word : c.Expected) EXPECT_TRUE(texts.contains(word)) << c.Language << ": " << word.toStdString();
    }
}

TEST_F(WindowWords, TheNoticeNamesTheDeviceAndTheTwoWaysIn) {
    struct TCase {
        const char* Language;
        QStringList Parts;
    };
    const std::vector<TCase> cases = {
        {"en", {"cannot read /dev/sdb1", "\"Restart with Root Rights\"", "\"disk\" group"}},
        {"de", {"kann /dev/sdb1 nicht lesen", "„Mit Root-Rechten neu starten“", "Gruppe „disk“"}},
        {"zh_CHS", {"无法读取 /dev/sdb1", "\"disk\""}},
    };
    for (const TCase& c : cases) {
        auto window = Window(c.Language);
        const QString notice = Find<QLabel>(*window, "lblWarning")->text();
        for (const QString& part : c.Parts) EXPECT_TRUE(notice.contains(part)) << c.Language << ": " << notice.toStdString();
        EXPECT_FALSE(notice.contains("%1")) << notice.toStdString();
    }
}

QStringList DialogEntries(TfrmSelectLanguage& dialog) {
    QStringList entries;
    const auto* list = Find<QComboBox>(dialog, "cbLanguage");
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
}

// A name the fonts cannot draw would be boxes; its code stands in and still picks the language.
TEST(LanguageDialog, ANameNoFontDrawsShowsItsCodeAndStillPicksTheLanguage) {
    TfrmSelectLanguage dialog(TranslationCatalogDir(), nullptr);
    dialog.CanDraw = [](const QString& name) { return !name.contains(QRegularExpression("[\\x{3000}-\\x{9fff}]")); };
    dialog.SetupLanguages("en");
    EXPECT_EQ(DialogEntries(dialog), (QStringList{"Deutsch (de)", "English (en)", "(zh_CHS)"}));
    Find<QComboBox>(dialog, "cbLanguage")->setCurrentIndex(2);
    Find<QPushButton>(dialog, "btnOK")->click();
    EXPECT_EQ(dialog.SelectedLanguageCode, "zh_CHS");
}

// Run by ctest with a font configuration that holds one Latin font folder and nothing else:
// the dialog's own font check, through fontconfig's fallbacks, finds no Chinese glyphs.
TEST(LanguageFonts, WithoutAChineseFontTheChineseEntryAndMenuShowTheCode) {
    if (qEnvironmentVariableIsEmpty("DORVALE_LATIN_FONTS_ONLY"))
        GTEST_SKIP() << "runs only under the Latin-only font configuration (ctest app_window_latin_fonts_only)";
    SetTranslationLanguage("zh_CHS");
    TStartState start;
    start.LanguageCode = "zh_CHS";
    auto window = MakeWindow({"dorvale"}, {}, start);
    TfrmSelectLanguage dialog(TranslationCatalogDir(), window.get());
    dialog.SetupLanguages("zh_CHS");
    EXPECT_EQ(DialogEntries(dialog), (QStringList{"Deutsch (de)", "English (en)", "(zh_CHS)"}));
    EXPECT_EQ(Find<QAction>(*window, "actLanguage")->text(), "语言... (zh_CHS)");
    SetTranslationLanguage("en");
}

}  // namespace
}  // namespace dorvale
