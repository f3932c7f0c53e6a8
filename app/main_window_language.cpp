// The "Language..." command: the dialog, then the switch of every text the window shows.
#include <QCoreApplication>

#include "dorvale_application.h"
#include "main_window.h"
#include "select_language.h"
#include "translation.h"

namespace dorvale {

void TfrmDorvaleMain::actLanguageExecute() {
    TfrmSelectLanguage dialog(TranslationCatalogDir(), this);
    dialog.SetupLanguages(FStart.LanguageCode);
    if (dialog.exec() != QDialog::Accepted) return;
    SwitchLanguage(dialog.SelectedLanguageCode);
}

void TfrmDorvaleMain::SwitchLanguage(const std::string& code) {
    FStart.LanguageCode = code;
    SetTranslationLanguage(code);
    if (auto* app = dynamic_cast<TDorvaleApplication*>(QCoreApplication::instance())) app->LoadQtTranslations(code);
    ApplyCaptions();
    SaveSettingsNow();
}

}  // namespace dorvale
