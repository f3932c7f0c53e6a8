// The file-types panel beside the tree: the table of types by size (vstExt) over the
// extension statistics, with its header clicks and the "Show File Types" command, and the
// type cache (descriptions and icons) that the folder tree shares.
//
// Call order: create (before the tree page) -> ServeIconsTo(tree) -> ShowStatistics whenever
// the treemap refresh has rebuilt the statistics. Showing the panel before any statistics
// exist for the result asks for them through StatisticsWanted. Threading: UI thread only.
#pragma once
#include <functional>
#include <memory>

#include "ext_stats.h"
#include "format_context.h"
#include "palette.h"
#include "window_part.h"

class QFrame;
class QTreeView;

namespace dorvale {

struct TActions;
class TFileAssociationDetails;
class TFileTypesModel;

class TFileTypesPanel : public TWindowPart {
public:
    // actions and format must outlive the panel.
    TFileTypesPanel(const TActions& actions, const TFormatContext& format);
    ~TFileTypesPanel() override;

    QFrame* Widget() const { return panExt; }
    QTreeView* View() const { return vstExt; }
    TFileAssociationDetails& Types() const { return *fass; }
    const TFileTypesModel& Model() const { return *FModel; }

    void ApplyCaptions() override;
    void ResultChanged(const TNTFS_FILES* result) override;
    // Refills the table from freshly built statistics; scannedTotal is the top folder's total,
    // `palette` the treemap's colours of the ranked types.
    void ShowStatistics(const TExtSizes& stats, uint64_t scannedTotal, const TTypePalette& palette);
    // The tree's file rows take their icons from this panel's cache.
    void ServeIconsTo(QTreeView& tree);
    void DisplayUnitChanged();
    // Set by the window: rebuild the statistics of the current result.
    std::function<void()> StatisticsWanted;

private:
    void SetUpView();
    void vstExtHeaderClick(int column);
    void actShowFileTypesExecute(bool shown);

    const TActions& A;
    QFrame* panExt = nullptr;
    QTreeView* vstExt = nullptr;
    TFileAssociationDetails* fass = nullptr;
    TFileTypesModel* FModel = nullptr;
    const TNTFS_FILES* FResult = nullptr;
};

}  // namespace dorvale
