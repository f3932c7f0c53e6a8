/*
 * Lays out a fixed-size dialog, fills its list from the catalog folders and turns the chosen row
 * back into a language code. Each list item carries its caption as text and its table row as item
 * data; btnOKClick rebuilds the entry from these two, so no separate list of entries is kept.
 */
#include "select_language.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "catalog_folders.h"
#include "font_coverage.h"
#include "language_choice.h"
#include "part_widgets.h"
#include "ui_text.h"

namespace dorvale {

// CustomizeWindowHint drops the default title bar controls, so only a title is requested and no
// close button.
TfrmSelectLanguage::TfrmSelectLanguage(const std::string& catalogDir, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FCatalogDir(catalogDir) {
    setObjectName("frmSelectLanguage");
    setFixedSize(507, 95);
    lblLanguage = NamedLabel("lblLanguage");
    cbLanguage = Named(new QComboBox, "cbLanguage");
    cbLanguage->setFixedWidth(401);
    btnOK = Named(new QPushButton, "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton, "btnCancel");
    auto* grid = new QGridLayout(this);
    grid->addWidget(lblLanguage, 0, 0);
    grid->addWidget(cbLanguage, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 1, 0, 1, 2);

    btnOK->setText(Tr("确定"));
    btnCancel->setText(Tr("取消"));
    lblLanguage->setText(Tr("语言"));
    setWindowTitle(Tr("语言"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    CanDraw = [this](const QString& text) { return FontDrawsText(cbLanguage->font(), text); };
}

void TfrmSelectLanguage::SetupLanguages(const std::string& code) {
    // CanDraw is looked up at the moment of the call, which is why a replacement must be set
    // before this method runs.
    const TLanguageChoice choice = BuildLanguageChoice(
        ListCatalogFolders(FCatalogDir), code, [this](const std::string& name) { return CanDraw(FromStd(name)); });
    cbLanguage->clear();
    for (const TLanguageEntry& entry : choice.Entries) cbLanguage->addItem(FromStd(entry.Caption), entry.TableRow);
    // Adding the first item to an empty combo box selects it, so the intended selection is set
    // after filling.
    cbLanguage->setCurrentIndex(choice.Selected);
}

void TfrmSelectLanguage::btnOKClick() {
    const int index = cbLanguage->currentIndex();
    // The index is -1 when nothing is selected; the dialog is still accepted and
    // SelectedLanguageCode keeps its value.
    if (index >= 0) {
        const TLanguageEntry entry{ToStd(cbLanguage->itemText(index)), cbLanguage->itemData(index).toInt()};
        SelectedLanguageCode = CodeOfEntry(entry);
    }
    accept();
}

}  // namespace dorvale
