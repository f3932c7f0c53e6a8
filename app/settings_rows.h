// The kinds of rows the settings table is made of. Each finds its control by object name in
// the context's window; a control that does not exist makes its row do nothing.
#pragma once
#include "settings_keys.h"

namespace dorvale {

// A Boolean under name + "_Checked": an action's, check box's or radio button's check mark.
// In an exclusive group only a checked value is applied, so the group always keeps one.
TSettingRow CheckedKey(TSettingsContext& c, const std::string& control, bool fallback);
// name + "_Height" / "_Width": a panel's share of its splitter, within the screen.
TSettingRow PanelHeightKey(TSettingsContext& c, const std::string& panel, const std::string& splitter, int fallback);
TSettingRow PanelWidthKey(TSettingsContext& c, const std::string& panel, const std::string& splitter, int fallback);
// stem + i + "width" and stem + i + "pos" for every column of the view; positions that are no
// permutation of the columns give the design order.
TSettingRow ColumnKeys(TSettingsContext& c, const std::string& stem, const std::string& view);
// The combo box's item whose data is the value, else the fallback's.
TSettingRow ItemDataKey(TSettingsContext& c, const std::string& key, const std::string& combo,
                        const std::vector<int>& values, int fallback);
// The active page of a tab widget; written only for the first `pages` pages.
TSettingRow PageKey(TSettingsContext& c, const std::string& key, const std::string& tabs, int pages, int fallback);
// A checkable action carried out as if the user chose it.
TSettingRow ShownKey(TSettingsContext& c, const std::string& key, const std::string& action, bool fallback);
TSettingRow LanguageKey(TSettingsContext& c, const std::string& key);
// stem + 0 … 11: the treemap palette, 0x00BBGGRR values.
TSettingRow PaletteKeys(TSettingsContext& c, const std::string& stem);
TSettingRow IntegerKey(const std::string& key, const TSettingValue<int64_t>& value, int64_t fallback);
TSettingRow TextKey(const std::string& key, const TSettingValue<std::string>& value, const std::string& fallback);
TSettingRow PlacementKeys(TSettingsContext& c);

}  // namespace dorvale
