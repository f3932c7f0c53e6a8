// The file-types panel beside the tree: the table of types by size (vstExt) over the
// extension statistics, with its header clicks and the "Show File Types" command, and the
// type cache (descriptions and icons) that the folder tree shares.
//
// Call order: create (before the tree page) -> ServeIconsTo(tree) -> ResultChanged and
// TotalsChanged fill the table from the result's extension statistics while the panel is
// shown; showing it fills it then. Threading: UI thread only.
#pragma once
#include <memory>

#include "format_context.h"
#include "file_colors.h"
#include "window_part.h"

class QFrame;
class QTreeView;

namespace dorvale {

struct TActions;
class TFileAssociationDetails;
class TFileTypesModel;
class TScanResult;

class TFileTypesPanel : public TWindowPart {
public:
    // actions and format must outlive the panel.
    // `colours` are the treemap's, which the swatches show.
    TFileTypesPanel(const TActions& actions, const TFormatContext& format, TScanResult& result,
                    const TFileColors& colours);
    ~TFileTypesPanel() override;

    QFrame* Widget() const { return panExt; }
    QTreeView* View() const { return vstExt; }
    TFileAssociationDetails& Types() const { return *fass; }
    const TFileTypesModel& Model() const { return *FModel; }

    void ApplyCaptions() override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void TotalsChanged() override;
    void DisplayUnitChanged(TDisplayUnit unit) override;
    // The tree's file rows take their icons from this panel's cache.
    void ServeIconsTo(QTreeView& tree);

private:
    void SetUpView();
    void vstExtHeaderClick(int column);
    void actShowFileTypesExecute(bool shown);
    // Refills the table from the result's statistics when the panel is shown.
    void ShowStatistics();

    const TActions& A;
    QFrame* panExt = nullptr;
    QTreeView* vstExt = nullptr;
    TFileAssociationDetails* fass = nullptr;
    TFileTypesModel* FModel = nullptr;
    TScanResult& FResult;
    const TFileColors& FColours;
    bool FShown = false;  // a result is shown
};

}  // namespace dorvale
