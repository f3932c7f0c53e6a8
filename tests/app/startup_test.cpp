/*
 * Runs RunStartup with replaced services and checks the outcome, the state it fills in and the
 * settings file it leaves. Start builds the services from its arguments: paths come from the test,
 * the administrator answer is computed from a flag, and a request for an elevated copy is only
 * recorded. The tests keep their ini file in a temporary folder, and a missing file is a case of
 * its own. The upcase test also changes UpcaseTable, which the whole process shares, so it resets
 * the table at its end.
 */
#include <gtest/gtest.h>

#include "startup.h"
#include "temp_dir.h"
#include "translation.h"
#include "upcase.h"

namespace dorvale {
namespace {

struct TStartRun {
    TStartOutcome Outcome;
    TStartState State;
    std::vector<std::string> Relaunches;  // paths handed to the elevated copy
};

TStartRun Start(const TArguments& args, const std::string& settings, bool admin = false, bool canElevate = true,
                const std::string& programDir = "") {
    TStartRun run;
    TStartupServices services;
    services.SettingsPath = settings;
    services.ProgramDir = programDir;
    // With admin false the answer follows the argument: false when trustMarker is true, true when
    // it is false.
    services.IsAdministrator = [admin](bool trustMarker) { return admin || !trustMarker; };
    // The lambda holds a reference to the local run, so it may be called only until Start returns.
    services.RestartAsAdministrator = [&run, canElevate](const std::string& path) {
        run.Relaunches.push_back(path);
        return canElevate;
    };
    run.Outcome = RunStartup(args, services, run.State);
    return run;
}

TEST(Startup, SettingsDecideElevationAndLanguage) {
    TTempDir dir;
    const std::string ini = dir.File("Dorvale3.ini");
    struct TCase {
        const char* Text;  // settings file contents; null: no file
        bool RunAsAdmin;
        const char* Language;
    };
    // The last case shows that section and key names match in any letter case, that blanks around
    // the value are dropped, and that a language key in another section does not count.
    const std::vector<TCase> cases = {
        {nullptr, false, "en"},
        {"[frmDorvaleMain]\nlanguage=en\n", false, "en"},
        {"[frmDorvaleMain]\nactRunAsAdmin_Checked=TRUE\n", true, "en"},
        {"[frmDorvaleMain]\nactRunAsAdmin_Checked=FALSE\n", false, "en"},
        {"[frmDorvaleMain]\nactRunAsAdmin_Checked=true\nlanguage=de\n", false, "de"},
        {"[other]\nlanguage=fr\n[FRMDORVALEMAIN]\nLANGUAGE = fr_BE \nactRunAsAdmin_Checked=TRUE\n", true, "fr_BE"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(ini);
        if (c.Text) WriteText(ini, c.Text);
        // Started as administrator, so that the cases with the option set reach the window too
        // instead of handing over to an elevated copy.
        const TStartRun run = Start({"dorvale"}, ini, true);
        EXPECT_EQ(run.Outcome, TStartOutcome::ShowWindow);
        EXPECT_EQ(run.State.RunAsAdminAtStart, c.RunAsAdmin) << (c.Text ? c.Text : "no file");
        EXPECT_EQ(run.State.LanguageCode, c.Language);
    }
}

TEST(Startup, SetLanguageStoresTheCodeAndEnds) {
    TTempDir dir;
    const std::string ini = dir.File("Dorvale3.ini");
    WriteText(ini, "; kept\n[frmDorvaleMain]\ncol0width=300\nlanguage=en\n[other]\nx=1\n");
    for (const char* word : {"-setlanguage", "-SetLanguage"}) {
        const TStartRun run = Start({"dorvale", word, "de"}, ini);
        EXPECT_EQ(run.Outcome, TStartOutcome::LanguageWritten);
        EXPECT_TRUE(run.Relaunches.empty());
    }
    // Comparing the whole text shows that the value changes in place and the comment, the other
    // key and the other section survive.
    EXPECT_EQ(ReadText(ini), "; kept\n[frmDorvaleMain]\ncol0width=300\nlanguage=de\n[other]\nx=1\n");

    // Without a code it is an ordinary start, and "-setlanguage" is then the first plain argument.
    const TStartRun alone = Start({"dorvale", "-setlanguage"}, ini, true);
    EXPECT_EQ(alone.Outcome, TStartOutcome::ShowWindow);
    EXPECT_EQ(alone.State.LanguageCode, "de");
}

TEST(Startup, TheChosenLanguageIsStoredBesideTheOtherSettings) {
    TTempDir dir;
    const std::string ini = dir.File("Dorvale3.ini");
    EXPECT_TRUE(StoreLanguageCode(ini, "zh_CHS"));
    EXPECT_EQ(ReadText(ini), "[frmDorvaleMain]\nlanguage=zh_CHS\n");
    WriteText(ini, "[frmDorvaleMain]\ncol0width=300\nlanguage=en\n[other]\nx=1\n");
    // An empty code is stored as an empty value; the key stays in the file.
    EXPECT_TRUE(StoreLanguageCode(ini, ""));
    EXPECT_EQ(ReadText(ini), "[frmDorvaleMain]\ncol0width=300\nlanguage=\n[other]\nx=1\n");
    EXPECT_FALSE(StoreLanguageCode(dir.File("missing/Dorvale3.ini"), "de"));
}

TEST(Startup, ElevatesWhenAskedAndGoesOnUnelevatedWhenTheCopyDoesNotTakeOver) {
    TTempDir dir;
    const std::string ini = dir.File("Dorvale3.ini");
    WriteText(ini, "[frmDorvaleMain]\nactRunAsAdmin_Checked=FALSE\n");
    // The path handed to the copy is the first argument that is no option: --x=1 is passed over
    // and /data/photos is taken, although --admin comes after it.
    const TArguments asked = {"dorvale", "--x=1", "/data/photos", "--admin"};

    const TStartRun handed = Start(asked, ini);
    EXPECT_EQ(handed.Outcome, TStartOutcome::HandedOver);
    EXPECT_EQ(handed.Relaunches, std::vector<std::string>{"/data/photos"});

    // canElevate is false here, so the restart is tried and fails; the window then opens with
    // ElevationFailed set.
    const TStartRun declined = Start(asked, ini, false, false);
    EXPECT_EQ(declined.Outcome, TStartOutcome::ShowWindow);
    EXPECT_TRUE(declined.State.ElevationFailed);
    EXPECT_FALSE(Start(asked, ini, true).State.ElevationFailed);
    EXPECT_TRUE(Start(asked, ini, true).Relaunches.empty());
    EXPECT_TRUE(Start({"dorvale", "--admin=yes"}, ini).Relaunches.empty());
    EXPECT_TRUE(Start({"dorvale"}, ini).Relaunches.empty());

    // The first start, without a settings file, asks for nothing; the stored option still does.
    std::filesystem::remove(ini);
    EXPECT_EQ(Start({"dorvale"}, ini).Outcome, TStartOutcome::ShowWindow);
    EXPECT_TRUE(Start({"dorvale"}, ini).Relaunches.empty());
    WriteText(ini, "[frmDorvaleMain]\nactRunAsAdmin_Checked=TRUE\n");
    EXPECT_EQ(Start({"dorvale"}, ini).Outcome, TStartOutcome::HandedOver);
}

TEST(Startup, AnUpcaseFileOfExactlyTheTablesSizeReplacesTheTable) {
    TTempDir dir;
    const std::string ini = dir.File("Dorvale3.ini");
    WriteText(ini, "[frmDorvaleMain]\nactRunAsAdmin_Checked=FALSE\n");
    std::string table(kUpcaseBytes + 2, '\0');
    // Two bytes for each character: 'a' is 97, so its entry starts at byte 194. With the low byte
    // first, 'Q' and the zero after it read as u'Q'.
    table[2 * 'a'] = 'Q';
    struct TCase {
        size_t Size;
        char16_t UpperA;
    };
    // The accepted size comes first on purpose. The next two starts then have to bring back u'A'
    // themselves, since the table still maps 'a' to 'Q' when they begin.
    for (const TCase c : {TCase{kUpcaseBytes, u'Q'}, TCase{kUpcaseBytes - 1, u'A'}, TCase{kUpcaseBytes + 2, u'A'}}) {
        WriteText(dir.File("upcase.dat"), table.substr(0, c.Size));
        EXPECT_EQ(Start({"dorvale"}, ini, true, true, dir.Path()).Outcome, TStartOutcome::ShowWindow);
        EXPECT_EQ(UpcaseTable[u'a'], c.UpperA) << c.Size;
    }
    ResetUpcaseTable();
}

}  // namespace
}  // namespace dorvale
