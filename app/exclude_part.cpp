/*
 * Holds the folder patterns as text and as the rules built from it. The dialog stores its answer
 * through SetPatterns, so both forms change together and Exclusion matches what Patterns returns.
 */
#include "exclude_part.h"

#include <QAction>
#include <QInputDialog>

#include "ui_text.h"

namespace dorvale {

TExcludePart::TExcludePart(TActions& actions, QWidget* dialogOwner) : A(actions), FDialogOwner(dialogOwner) {
    QObject::connect(A.actExcludeFolders, &QAction::triggered, A.actExcludeFolders,
                     [this] { actExcludeFoldersExecute(); });
}

void TExcludePart::ApplyCaptions() { A.actExcludeFolders->setText(Tr("Exclude Folders…")); }

void TExcludePart::SetPatterns(const QString& patterns) {
    FPatterns = patterns.trimmed();
    FRules = TExcludeRules({FPatterns.toStdU16String()});
}

void TExcludePart::actExcludeFoldersExecute() {
    bool accepted = false;
    const QString patterns = QInputDialog::getText(
        FDialogOwner, Tr("Exclude Folders"),
        Tr("Folders whose name matches one of these patterns are listed but not entered by folder walks "
           "(* and ? as wildcards, alternatives separated by ;). The next scan applies them."),
        QLineEdit::Normal, FPatterns, &accepted);
    // Cancel keeps the old patterns, while OK on an emptied field passes, which is how the user
    // clears them.
    if (accepted) SetPatterns(patterns);
}

}  // namespace dorvale
