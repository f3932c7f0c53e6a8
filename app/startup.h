// Program start before any window: the upper-case table, the two settings read directly,
// "-setlanguage", the elevated relaunch. Call RunStartup once, first thing in main, on the main thread.
#pragma once
#include <functional>
#include <string>

#include "cl_parameters.h"

namespace dorvale {

struct TStartupServices {
    std::string SettingsPath;
    std::string ProgramDir;  // where "upcase.dat" may replace the built-in upper-case table
    std::function<bool(bool trustMarker)> IsAdministrator;
    // Starts the elevated copy; true only when it took over.
    std::function<bool(const std::string& path)> RestartAsAdministrator;
};

enum class TStartOutcome {
    ShowWindow,       // go on: mutex, application, main window
    LanguageWritten,  // "-setlanguage code" stored the code; end without a window
    HandedOver,       // an elevated copy was started; end this process
};

struct TStartState {
    bool RunAsAdminAtStart = false;
    bool ElevationFailed = false;  // the elevated relaunch was asked for and did not take over
    std::string LanguageCode = "en";
};

// Writes `code` as the stored language into the settings file at `path`; false when the file
// could not be written.
bool StoreLanguageCode(const std::string& path, const std::string& code);

// Switches the translation lookup to the stored language as a side effect.
TStartOutcome RunStartup(const TArguments& args, const TStartupServices& services, TStartState& state);

}  // namespace dorvale
