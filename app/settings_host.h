// TSettingsHost: the window's settings file beyond the two start-up keys. Restore reads the
// placement, the stored properties and the program's own keys (settings_keys.cpp) into the
// window; Save writes them from it, a minimised window as a normal one; SaveSettingsNow also
// writes the file, which replaces the old one only once it is wholly on the disk.
//
// Call order: construct -> Restore (once, as the window is first shown) -> SaveSettingsNow
// after option changes and update requests, SaveOnClose. A file that
// cannot be read, and values that are not of their key's type, give the defaults and a
// one-line warning through Warn. UI thread only.
#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ini_file.h"
#include "settings_keys.h"
#include "window_part.h"

namespace dorvale {

struct TActions;

struct TSettingsBindings {
    std::string Path;  // empty: the window keeps its design values and nothing is written
    std::function<std::string()> LanguageCode;
    std::function<TTypePalette()> Palette;
    std::function<void(const TTypePalette&)> SetPalette;
    TSettingValue<int64_t> LastUpdateCheck;
    TSettingValue<std::string> UpdateEndpoint;
    TSettingValue<int64_t> HistoryScansPerTarget;
    TSettingValue<int64_t> HistoryMegabytes;
    TSettingValue<std::string> ExcludePatterns;
    // After every restore: what the restored check marks mean for the window.
    std::function<void()> Restored;
    std::function<void(const QString&)> Warn;
};

class TSettingsHost : public TWindowPart {
public:
    TSettingsHost(QWidget& window, TSettingsBindings bindings);
    void Restore();
    void Save();
    // False, after a warning, when the file could not be written.
    bool SaveSettingsNow();
    // On closing nothing is left to show a warning in, so it goes to stderr.
    void SaveOnClose();
    // The option changes that save at once; connect after the commands' own handlers.
    void ConnectSaves(const TActions& actions);

private:
    bool WriteFile(std::string& error);

    QWidget& FWindow;
    TSettingsBindings FBindings;
    TSettingsContext FContext;
    std::unique_ptr<TIniFile> FIni;
    bool FRestoring = false;
};

}  // namespace dorvale
