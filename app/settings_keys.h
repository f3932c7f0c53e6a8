// The keys of the settings file, one line of the table in settings_keys.cpp each (a family
// such as the columns of a table is one line too). A row reads its keys into the window and
// writes them from it; rows run in table order for both. UI thread only.
#pragma once
#include <QSize>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "palette.h"
#include "settings_io.h"

class QWidget;

namespace dorvale {

// What the rows reach besides the window's controls, which they find by object name.
// A value the window keeps outside its controls, reached through its owner's accessors.
template <typename T>
struct TSettingValue {
    std::function<T()> Get;
    std::function<void(const T&)> Set;
};

struct TSettingsContext {
    QWidget* Window = nullptr;
    // Sizes beyond this are clamped.
    QSize Screen;
    std::function<std::string()> LanguageCode;
    std::function<TTypePalette()> Palette;
    std::function<void(const TTypePalette&)> SetPalette;
    TSettingValue<int64_t> LastUpdateCheck;
    TSettingValue<std::string> UpdateEndpoint;
    TSettingValue<int64_t> HistoryScansPerTarget;
    TSettingValue<int64_t> HistoryMegabytes;
    TSettingValue<std::string> ExcludePatterns;
    // The visual column order of each table as it was built, for positions that do not fit.
    std::map<std::string, std::vector<int64_t>> DesignOrder;
    // Panel sizes restored, for panels not laid out yet.
    std::map<std::string, int> PanelSizes;
};

struct TSettingRow {
    std::function<void(TSettingsReader&)> Restore;
    std::function<void(TSettingsWriter&)> Save;
};

std::vector<TSettingRow> SettingsTable(TSettingsContext& c);

}  // namespace dorvale
