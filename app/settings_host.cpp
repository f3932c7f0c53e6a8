/*
 * Moves settings between the window and an ini file by running the rows of SettingsTable. Restore
 * loads the file and runs each row's Restore; Save runs each row's Save into the ini object, and
 * WriteFile then brings that to disk. The table is rebuilt for each pass, but always over the same
 * FContext, so state the rows keep there lasts from restoring to saving.
 */
#include "settings_host.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdio>

#include "actions.h"
#include "pkexec_user.h"
#include "ui_text.h"

namespace dorvale {

namespace {

// Width and height are maximised separately: 1920x1040 and 1080x1880 give 1920x1880, a size
// neither screen has.
QSize LargestScreen() {
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->availableGeometry().size());
    return largest.isEmpty() ? QSize(1024, 768) : largest;
}

// Needs at least one key because of front(). Four keys are named at most; a fifth adds only the
// ellipsis.
QString MalformedWarning(const std::vector<std::string>& keys) {
    QString list = FromStd(keys.front());
    for (size_t i = 1; i < keys.size() && i < 4; ++i) list += ", " + FromStd(keys[i]);
    if (keys.size() > 4) list += ", …";
    return Tr("设置中有无法识别的值, 以下项使用默认值:") + " " + list;
}

}  // namespace

TSettingsHost::TSettingsHost(QWidget& window, TSettingsBindings bindings)
    : FWindow(window), FBindings(std::move(bindings)) {
    FContext.Window = &FWindow;
    FContext.LanguageCode = FBindings.LanguageCode;
    FContext.Palette = FBindings.Palette;
    FContext.SetPalette = FBindings.SetPalette;
    FContext.LastUpdateCheck = FBindings.LastUpdateCheck;
    FContext.UpdateEndpoint = FBindings.UpdateEndpoint;
    FContext.HistoryScansPerTarget = FBindings.HistoryScansPerTarget;
    FContext.HistoryMegabytes = FBindings.HistoryMegabytes;
    FContext.ExcludePatterns = FBindings.ExcludePatterns;
}

void TSettingsHost::Restore() {
    if (FBindings.Path.empty()) return;
    FIni = std::make_unique<TIniFile>(FBindings.Path, ElevatedForUser());
    if (!FIni->LoadError().empty() && FBindings.Warn)
        FBindings.Warn(Tr("无法读取设置文件, 使用默认值:") + " " + FromStd(FIni->LoadError()));
    // Must be set before the rows run, as restored sizes are clamped to it.
    FContext.Screen = LargestScreen();
    TSettingsReader reader(*FIni);
    // The flag also covers the Restored callback, so a SaveSettingsNow reached from there writes
    // nothing either.
    FRestoring = true;
    for (const TSettingRow& row : SettingsTable(FContext)) row.Restore(reader);
    if (FBindings.Restored) FBindings.Restored();
    FRestoring = false;
    if (!reader.Malformed().empty() && FBindings.Warn) FBindings.Warn(MalformedWarning(reader.Malformed()));
}

void TSettingsHost::Save() {
    if (!FIni) FIni = std::make_unique<TIniFile>(FBindings.Path, ElevatedForUser());
    // Only the minimised bit is cleared, so a maximised window remains maximised.
    if (FWindow.isMinimized()) FWindow.setWindowState(FWindow.windowState() & ~Qt::WindowMinimized);
    TSettingsWriter writer(*FIni);
    for (const TSettingRow& row : SettingsTable(FContext)) row.Save(writer);
}

bool TSettingsHost::WriteFile(std::string& error) {
    // Having no path counts as success, so no warning appears. Otherwise FIni must exist, which
    // holds because both callers run Save first.
    if (FBindings.Path.empty()) return true;
    return FIni->UpdateFile(error);
}

bool TSettingsHost::SaveSettingsNow() {
    // Restoring runs the options' own handlers, which would save a half-restored window.
    if (FRestoring) return true;
    Save();
    std::string error;
    if (WriteFile(error)) return true;
    if (FBindings.Warn) FBindings.Warn(Tr("设置未保存:") + " " + FromStd(error));
    return false;
}

void TSettingsHost::SaveOnClose() {
    Save();
    std::string error;
    if (!WriteFile(error)) std::fprintf(stderr, "dorvale: settings not saved: %s\n", error.c_str());
}

// Slots run in connection order, so a save connected after a command's own handler stores the
// state that handler left. The connections end with the window, not with this object, so the host
// must stay alive as long as options can be triggered.
void TSettingsHost::ConnectSaves(const TActions& actions) {
    const auto saveNow = [this] { SaveSettingsNow(); };
    QObject::connect(actions.DisplayGroup, &QActionGroup::triggered, &FWindow, saveNow);
    for (QAction* option : {actions.actWindowsContextMenu, actions.actCheckForUpdates, actions.actShowFileTypes,
                            actions.actShowTreemap, actions.actSizeOnDisk})
        QObject::connect(option, &QAction::triggered, &FWindow, saveNow);
}

}  // namespace dorvale
