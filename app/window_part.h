// TWindowPart: one part of the main window (a view, a page or a host for a feature). A part
// builds and owns its widgets and their handlers; the window creates the parts, places
// their widgets and tells every part what changed: captions, the busy state, the result, its
// removals and totals, the display unit. Parts hear about changes, not about each other.
// UI thread only.
#pragma once
#include "format_context.h"

namespace dorvale {

class TNTFS_FILES;

class TWindowPart {
public:
    virtual ~TWindowPart() = default;
    // After a language change and once at creation.
    virtual void ApplyCaptions() {}
    // Long work starts (true) or has ended (false); see TBusyState.
    virtual void BusyChanged(bool busy) { (void)busy; }
    // The scan's result once the tree shows it, or null before the result is freed. A part
    // keeps no pointer into a result after it was told null. The window's TScanResult holds
    // what is derived from it.
    virtual void ResultChanged(const TNTFS_FILES* result) { (void)result; }
    // Entries of the result were marked removed; their rows show it at once.
    virtual void ItemsRemoved() {}
    // Removals reached the result's totals and derived data: views recount and redraw.
    virtual void TotalsChanged() {}
    // Sizes are shown in another unit.
    virtual void DisplayUnitChanged(TDisplayUnit unit) { (void)unit; }
};

}  // namespace dorvale
