// TfrmSelectLanguage: the language dialog, listing the catalog folders beside the program.
// Call order: construct -> SetupLanguages(current code) -> exec -> SelectedLanguageCode when
// it returned Accepted. Lives for one command. UI thread.
#pragma once
#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace dorvale {

class TfrmSelectLanguage : public QDialog {
    Q_OBJECT
public:
    // `catalogDir` holds one folder per language code.
    TfrmSelectLanguage(const std::string& catalogDir, QWidget* owner);

    void SetupLanguages(const std::string& code);

    // The code chosen when the dialog closed with OK; empty when no entry was selected.
    std::string SelectedLanguageCode;
    // Whether the list's font, with the system's fallbacks, draws a name; tests replace it
    // before SetupLanguages.
    std::function<bool(const QString&)> CanDraw;

private:
    void btnOKClick();

    std::string FCatalogDir;
    QLabel* lblLanguage = nullptr;
    QComboBox* cbLanguage = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace dorvale
