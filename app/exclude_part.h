// Options ▸ "Exclude Folders…": the patterns of folders that walks list but do not enter,
// kept in the settings as one text of ";"-separated alternatives. They apply from the next walk.
// UI thread only.
#pragma once
#include <QString>

#include "actions.h"
#include "exclude_rules.h"
#include "window_part.h"

class QWidget;

namespace dorvale {

class TExcludePart : public TWindowPart {
public:
    TExcludePart(TActions& actions, QWidget* dialogOwner);

    void ApplyCaptions() override;

    const QString& Patterns() const { return FPatterns; }
    void SetPatterns(const QString& patterns);
    // What a walk started now leaves out.
    TFolderExclusion Exclusion() const { return FRules.Test(); }

    void actExcludeFoldersExecute();

private:
    TActions& A;
    QWidget* FDialogOwner;
    QString FPatterns;
    TExcludeRules FRules;
};

}  // namespace dorvale
