// The file-manager integration option, "Always Start with Root Rights" and "Restart with Root
// Rights" in the window.
#include <QAction>
#include <QMessageBox>
#include <filesystem>
#include <future>

#include "file_manager_integration.h"
#include "process_launch.h"
#include "temp_dir.h"
#include "window_support.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

std::string DataHomeOfThisRun() { return qEnvironmentVariable("XDG_DATA_HOME").toStdString(); }

bool AllFilesThere() {
    for (const auto& file : IntegrationFiles(DataHomeOfThisRun()))
        if (!fs::exists(file)) return false;
    return true;
}

bool NoFileThere() {
    for (const auto& file : IntegrationFiles(DataHomeOfThisRun()))
        if (fs::exists(file)) return false;
    return true;
}

TEST(WindowShell, EveryShowWritesTheIntegrationForTheProgramAndTurningItOffRemovesIt) {
    for (const auto& file : IntegrationFiles(DataHomeOfThisRun())) fs::remove(file);
    auto window = MakeWindow({"dorvale"});
    QAction* option = Find<QAction>(*window, "actWindowsContextMenu");
    ASSERT_TRUE(option->isChecked());
    EXPECT_TRUE(NoFileThere());
    ShowActive(*window);
    ASSERT_TRUE(AllFilesThere());
    const std::string entry = ReadText(IntegrationFiles(DataHomeOfThisRun())[0]);
    EXPECT_NE(entry.find("Exec=\"" + ProgramPath() + "\" %f\n"), std::string::npos) << entry;

    option->trigger();
    EXPECT_FALSE(option->isChecked());
    EXPECT_TRUE(NoFileThere());
    // Off at the next show: nothing is written again.
    window->hide();
    window->show();
    EXPECT_TRUE(NoFileThere());
    option->trigger();
    EXPECT_TRUE(AllFilesThere());
}

// A copy run from its build folder writes nothing into the file manager until the user asks,
// and leaves alone what an installed copy wrote there.
TEST(WindowShell, APortableCopyWritesTheIntegrationOnlyOnceTurnedOn) {
    for (const auto& file : IntegrationFiles(DataHomeOfThisRun())) fs::remove(file);
    TFakeSystem system;
    system.InstalledCopy = false;
    auto window = MakeWindow({"dorvale"}, system);
    QAction* option = Find<QAction>(*window, "actWindowsContextMenu");
    EXPECT_FALSE(option->isChecked());
    ShowActive(*window);
    EXPECT_TRUE(NoFileThere());
    option->trigger();
    EXPECT_TRUE(AllFilesThere());
    option->trigger();
    EXPECT_TRUE(NoFileThere());

    std::string error;
    ASSERT_TRUE(UpdateFileManagerIntegration(true, "/usr/bin/dorvale", DataHomeOfThisRun(), error)) << error;
    const std::string installed = ReadText(IntegrationFiles(DataHomeOfThisRun())[0]);
    auto another = MakeWindow({"dorvale"}, system);
    ShowActive(*another);
    EXPECT_EQ(ReadText(IntegrationFiles(DataHomeOfThisRun())[0]), installed);
}

// A failure on the toggle is shown and the check mark keeps its new state; at a show it is silent.
TEST(WindowShell, AnIntegrationThatCannotBeWrittenIsReportedOnlyWhenToggled) {
    TTempDir dir;
    WriteText(dir.File("not a folder"), "");
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.File("not a folder").c_str());
    auto window = MakeWindow({"dorvale"});
    ShowActive(*window);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QAction* option = Find<QAction>(*window, "actWindowsContextMenu");
    option->trigger();  // off: nothing to remove, no error
    QString shown;
    AnswerNextDialog<QMessageBox>([&shown](QMessageBox& box) {
        shown = box.text() + "|" + box.informativeText();
        box.accept();
    });
    option->trigger();
    QTest::qWait(0);
    EXPECT_TRUE(option->isChecked());
    EXPECT_EQ(shown, "Error|Could not update the file-manager integration");
    qputenv("XDG_DATA_HOME", before);
}

struct TRelaunches {
    bool Elevates = false;
    std::vector<std::string> Paths;
};

TFakeSystem Unelevated(const std::shared_ptr<TRelaunches>& relaunches) {
    TFakeSystem system;
    system.Admin = false;
    system.RestartAsAdministrator = [relaunches](const std::string& path) {
        relaunches->Paths.push_back(path);
        return relaunches->Elevates;
    };
    return system;
}

// The window closes only once the elevated copy runs; a declined prompt leaves it open.
TEST(WindowShell, RestartAsAdministratorClosesTheWindowOnlyWhenTheElevatedCopyRuns) {
    for (const bool elevates : {false, true}) {
        auto relaunches = std::make_shared<TRelaunches>();
        relaunches->Elevates = elevates;
        auto window = MakeWindow({"dorvale"}, Unelevated(relaunches));
        ShowActive(*window);
        Find<QAction>(*window, "actRestartAsAdmin")->trigger();
        EXPECT_EQ(relaunches->Paths, std::vector<std::string>{window->CurrentDrive()});
        EXPECT_EQ(window->isVisible(), !elevates) << elevates;
        if (!elevates) {
            EXPECT_EQ(Status(*window), "Not restarted with root rights; running with your own rights");
        }
    }
}

// While the password prompt is open the window answers events, as busy as during a scan.
TEST(WindowShell, TheWindowAnswersWhileThePromptIsOpen) {
    auto answered = std::make_shared<std::promise<void>>();
    TFakeSystem system;
    system.Admin = false;
    system.RestartAsAdministrator = [answered](const std::string&) {
        answered->get_future().wait();
        return false;
    };
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    bool busyMeanwhile = false;
    QTimer::singleShot(0, window.get(), [&] {
        busyMeanwhile = window->ScanInProgress();
        answered->set_value();
    });
    Find<QAction>(*window, "actRestartAsAdmin")->trigger();
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(window->ScanInProgress());
    EXPECT_TRUE(window->isVisible());
}

TEST(WindowShell, TurningAlwaysRunAsAdministratorOnRestartsOnlyWithoutTheRights) {
    const struct {
        bool Admin;
        bool StartChecked;
        size_t Relaunches;
    } cases[] = {
        {false, false, 1},  // turned on without the rights: restart
        {true, false, 0},   // turned on while elevated: nothing to do
        {false, true, 0},   // turned off: nothing at once
    };
    for (const auto& c : cases) {
        auto relaunches = std::make_shared<TRelaunches>();
        TFakeSystem system = Unelevated(relaunches);
        system.Admin = c.Admin;
        TStartState start;
        start.RunAsAdminAtStart = c.StartChecked;
        auto window = MakeWindow({"dorvale"}, system, start);
        ShowActive(*window);
        QAction* option = Find<QAction>(*window, "actRunAsAdmin");
        ASSERT_EQ(option->isChecked(), c.StartChecked);
        option->trigger();
        EXPECT_EQ(option->isChecked(), !c.StartChecked);
        EXPECT_EQ(relaunches->Paths.size(), c.Relaunches) << c.Admin << c.StartChecked;
        EXPECT_TRUE(window->isVisible());
    }
}

}  // namespace
}  // namespace dorvale
