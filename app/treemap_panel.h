// The treemap panel below the tree: still empty. It shows the slot where the treemap view
// plugs in as a part.
#pragma once
#include "window_part.h"

class QFrame;

namespace dorvale {

class TTreemapPanel : public TWindowPart {
public:
    TTreemapPanel();
    QFrame* Widget() const { return panTreemap; }
    // Until it draws something the tree below the window's top takes the height.
    bool HoldsPicture() const { return false; }
    static constexpr int kEmptyHeight = 20;

private:
    QFrame* panTreemap = nullptr;
};

}  // namespace dorvale
