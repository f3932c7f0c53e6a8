#include "treemap_panel.h"

#include "part_widgets.h"

namespace dorvale {

TTreemapPanel::TTreemapPanel() {
    panTreemap = NamedPanel("panTreemap");
    panTreemap->setMinimumHeight(kEmptyHeight);
}

}  // namespace dorvale
