// TWindowParts: the window's parts in creation order and what every one of them is told. It
// follows the scan result (removals marked, recounts) and the busy state, so the parts hear
// about changes instead of calling each other. UI thread only.
#pragma once
#include <initializer_list>
#include <vector>

#include "busy_state.h"
#include "scan_result.h"
#include "window_part.h"

namespace dorvale {

class TWindowParts {
public:
    void Add(std::initializer_list<TWindowPart*> parts) {
        for (TWindowPart* part : parts) FParts.push_back(part);
    }

    // From now on the result's `Removed` and `Totals` and the busy state's changes reach every
    // part; both must outlive this object's use.
    void Follow(TScanResult& result, TBusyState& busy) {
        result.Listen([this](TResultChange change) {
            if (change == TResultChange::Removed) ItemsRemoved();
            if (change == TResultChange::Totals) TotalsChanged();
        });
        busy.Observe([this](bool now) { BusyChanged(now); });
    }

    void ApplyCaptions() const {
        for (TWindowPart* part : FParts) part->ApplyCaptions();
    }
    void BusyChanged(bool busy) const {
        for (TWindowPart* part : FParts) part->BusyChanged(busy);
    }
    void ResultChanged(const TNTFS_FILES* result) const {
        for (TWindowPart* part : FParts) part->ResultChanged(result);
    }
    void ItemsRemoved() const {
        for (TWindowPart* part : FParts) part->ItemsRemoved();
    }
    void TotalsChanged() const {
        for (TWindowPart* part : FParts) part->TotalsChanged();
    }
    void DisplayUnitChanged(TDisplayUnit unit) const {
        for (TWindowPart* part : FParts) part->DisplayUnitChanged(unit);
    }

private:
    std::vector<TWindowPart*> FParts;
};

}  // namespace dorvale
