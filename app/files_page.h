// The "File View" page: the search row, the file list (columns only so far) and its status
// bar. Delete typed into the search box edits the text; it never reaches the delete command.
#pragma once
#include <QObject>
#include <QLocale>

#include "window_part.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTreeView;
class QWidget;

namespace dorvale {

class THeaderModel;

class TFilesPage : public QObject, public TWindowPart {
public:
    explicit TFilesPage(const QLocale& locale);
    QWidget* Widget() const { return tsFiles; }
    QTreeView* List() const { return vstFiles; }
    void ApplyCaptions() override;
    void BusyChanged(bool busy) override;
    void ResultChanged(const TNTFS_FILES* result) override;
    // Until the list holds rows its selection is always empty.
    void ShowSelectionInfo();
    void FitStatusPanels(int windowWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PrepareMaxFiles(const QLocale& locale);

    QWidget* tsFiles = nullptr;
    QWidget* panSearch = nullptr;
    QLabel* lblFileSearchFilter = nullptr;
    QLineEdit* edFileSearch = nullptr;
    QPushButton* btnClear = nullptr;
    QRadioButton* rbMatchFilename = nullptr;
    QRadioButton* rbMatchPath = nullptr;
    QLabel* lblMaxFilesToDisplay = nullptr;
    QComboBox* cbMaxFiles = nullptr;
    QTreeView* vstFiles = nullptr;
    THeaderModel* FHeader = nullptr;
    QStatusBar* sbFiles = nullptr;
    QLabel* sbFilesPanel[3] = {};
};

}  // namespace dorvale
