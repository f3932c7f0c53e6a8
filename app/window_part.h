// TWindowPart: one part of the main window (a view, a page or a host for a feature). A part
// builds and owns its widgets and their handlers; the window creates the parts, places
// their widgets and tells every part about captions, the busy state and the result.
// UI thread only.
#pragma once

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
    // keeps no pointer into a result after it was told null.
    virtual void ResultChanged(const TNTFS_FILES* result) { (void)result; }
};

}  // namespace dorvale
