/*
 * Settles language and elevation before a window exists and tells the caller whether to show one.
 * Defaults are set first, then the settings file may replace them, and only then is elevation
 * considered, because the stored option can ask for it just as the "admin" switch can. Storing a
 * language goes through the same write helper at start-up and from outside.
 */
#include "startup.h"

#include <strings.h>

#include "ini_file.h"
#include "pkexec_user.h"
#include "settings_io.h"
#include "translation.h"
#include "upcase.h"

namespace dorvale {

namespace {

// The option has to be the first argument, in any letter case, followed by a code that is not
// empty.
bool IsSetLanguage(const TArguments& args) {
    return args.size() > 2 && ::strcasecmp(args[1].c_str(), "-setlanguage") == 0 && !args[2].empty();
}

bool WriteLanguageCode(TIniFile& ini, const std::string& code) {
    ini.WriteString(kSettingsSection, "language", code);
    std::string error;
    return ini.UpdateFile(error);
}

// A settings file that cannot be read or written changes nothing else.
void ReadStartSettings(const TArguments& args, const std::string& path, TStartState& state) {
    try {
        TIniFile ini(path, ElevatedForUser());
        // Off unless chosen: the first start asks for no password, the MFT can be read without.
        state.RunAsAdminAtStart = ini.ReadString(kSettingsSection, "actRunAsAdmin_Checked", "FALSE") == "TRUE";
        if (IsSetLanguage(args) && !WriteLanguageCode(ini, args[2])) return;
        state.LanguageCode = ini.ReadString(kSettingsSection, "language", "en");
        SetTranslationLanguage(state.LanguageCode);
    } catch (const std::exception&) {
    }
}

}  // namespace

bool StoreLanguageCode(const std::string& path, const std::string& code) {
    try {
        TIniFile ini(path, ElevatedForUser());
        return WriteLanguageCode(ini, code);
    } catch (const std::exception&) {
        return false;
    }
}

TStartOutcome RunStartup(const TArguments& args, const TStartupServices& services, TStartState& state) {
    state = TStartState{};
    LoadUpcaseTable(services.ProgramDir);
    // Sets the default language first, so the lookup has one even if reading the settings throws.
    SetTranslationLanguage(state.LanguageCode);
    ReadStartSettings(args, services.SettingsPath, state);
    if (IsSetLanguage(args)) return TStartOutcome::LanguageWritten;
    const bool asked = GetSwitchValue(args, "admin", "") == "1" || state.RunAsAdminAtStart;
    // The rights are checked only when elevation was asked for.
    if (!asked || services.IsAdministrator(true)) return TStartOutcome::ShowWindow;
    if (services.RestartAsAdministrator(GetPlainArgument(args, 1))) return TStartOutcome::HandedOver;
    // Declined or impossible: the program still starts, unelevated.
    state.ElevationFailed = true;
    return TStartOutcome::ShowWindow;
}

}  // namespace dorvale
