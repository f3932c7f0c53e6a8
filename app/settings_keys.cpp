// Every key of the settings file. Adding a key is adding its line here.
#include "settings_keys.h"

#include "scan_history.h"
#include "settings_rows.h"
#include "treemap_panel.h"

namespace dorvale {

// Builds a new table on each call; both callers pass a context that outlives the rows. The quoted
// names are what stored files contain, so renaming one makes its old value unread and the default
// apply. Line order matters: placement and panel sizes are restored before the rows that show or
// hide the treemap and file types. Among the display units, and again between the two match modes,
// exactly one default is true; keep it so when changing them. The history default is converted
// from bytes to whole megabytes by the shift: 67108864 >> 20 is 64.
std::vector<TSettingRow> SettingsTable(TSettingsContext& c) {
    return {
        PlacementKeys(c),
        // Stored properties: control + "_" + property, the design value as default.
        CheckedKey(c, "actDisplayBytes", false),
        CheckedKey(c, "actDisplayDynamic", true),
        CheckedKey(c, "actDisplayGB", false),
        CheckedKey(c, "actDisplayKB", false),
        CheckedKey(c, "actDisplayMB", false),
        CheckedKey(c, "actWindowsContextMenu", true),
        CheckedKey(c, "actRunAsAdmin", false),
        CheckedKey(c, "cbDontShowWarning", false),
        CheckedKey(c, "rbMatchFilename", true),
        CheckedKey(c, "rbMatchPath", false),
        CheckedKey(c, "actCheckForUpdates", true),
        PanelHeightKey(c, "panTreemap", "spTreemap", TTreemapPanel::kInitialHeight),
        PanelWidthKey(c, "panExt", "spExt", 442),
        // The program's own keys, in the order they are restored.
        ColumnKeys(c, "col", "vst"),
        ColumnKeys(c, "filescol", "vstFiles"),
        ColumnKeys(c, "extcol", "vstExt"),
        ItemDataKey(c, "maxfiles", "cbMaxFiles", {100, 1000, 10000, 100000}, 1000),
        PageKey(c, "pageindex", "PageControl1", 3, 0),
        LanguageKey(c, "language"),
        ShownKey(c, "showtreemap", "actShowTreemap", true),
        ShownKey(c, "showfiletypes", "actShowFileTypes", true),
        ShownKey(c, "SizeOnDisk", "actSizeOnDisk", false),
        PaletteKeys(c, "color"),
        IntegerKey("LastUpdateCheck", c.LastUpdateCheck, 0),
        TextKey("UpdateEndpoint", c.UpdateEndpoint, ""),
        IntegerKey("HistoryScansPerTarget", c.HistoryScansPerTarget, THistoryLimits{}.ScansPerTarget),
        IntegerKey("HistoryMegabytes", c.HistoryMegabytes, static_cast<int64_t>(THistoryLimits{}.TotalBytes >> 20)),
        TextKey("ExcludePatterns", c.ExcludePatterns, ""),
    };
}

}  // namespace dorvale
