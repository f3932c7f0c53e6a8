// The file-types panel beside the tree: its list with captioned columns, still without rows.
#pragma once
#include "window_part.h"

class QFrame;
class QTreeView;

namespace dorvale {

class THeaderModel;

class TFileTypesPanel : public TWindowPart {
public:
    TFileTypesPanel();
    QFrame* Widget() const { return panExt; }
    void ApplyCaptions() override;

private:
    QFrame* panExt = nullptr;
    QTreeView* vstExt = nullptr;
    THeaderModel* FHeader = nullptr;
};

}  // namespace dorvale
