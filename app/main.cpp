// dorvale: the disk-space analyser's window.
#include "dorvale_application.h"
#include "elevation.h"
#include "instance_marker.h"
#include "main_window.h"
#include "settings_path.h"
#include "program_dir.h"
#include "translation.h"

int main(int argc, char** argv) {
    using namespace dorvale;
    const TArguments args(argv, argv + argc);
    ReportElevatedStart();
    SetTranslationCatalogDir(DefaultCatalogDir());
    TStartupServices services;
    services.SettingsPath = GetSettingsFilePath();
    services.ProgramDir = ProgramDir();
    services.IsAdministrator = [&args](bool trustMarker) { return IsAdministrator(args, trustMarker); };
    services.RestartAsAdministrator = [&args](const std::string& path) { return RestartAsAdministrator(path, args); };
    TStartState start;
    if (RunStartup(args, services, start) != TStartOutcome::ShowWindow) return 0;
    // Held, never examined: it only tells others that an instance runs.
    HoldInstanceMarker("DorvaleMutex");
    TDorvaleApplication app(argc, argv);
    app.LoadQtTranslations(start.LanguageCode);
    TfrmDorvaleMain window(args, start, SystemWindowServices(args));
    window.show();
    // Without a window manager nothing activates the window, and activation starts the scan.
    window.activateWindow();
    return app.exec();
}
