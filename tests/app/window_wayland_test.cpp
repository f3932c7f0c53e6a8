// The window as a Wayland client (run by run_under_wayland.sh under a headless weston; skipped
// on every other platform): it is shown, scans the command line's folder, takes the stored
// size, and never asks for a position, which Wayland leaves to the compositor.
#include <QGuiApplication>
#include <filesystem>

#include "temp_dir.h"
#include "window_support.h"

namespace dorvale {
namespace {

TEST(WindowWayland, TheWindowShowsScansItsFolderAndPlacesItselfNowhere) {
    if (!QGuiApplication::platformName().startsWith("wayland"))
        GTEST_SKIP() << "a Wayland client only (run_under_wayland.sh)";
    TTempDir dir;
    WriteText(dir.File("a.txt"), "aaaa");
    std::filesystem::create_directory(dir.File("sub"));
    WriteText(dir.File("sub/b.bin"), std::string(5000, 'b'));
    const TTempDir config;
    TFakeSystem system;
    system.SettingsPath = config.File("Dorvale3.ini");
    WriteText(system.SettingsPath, "[frmDorvaleMain]\nNormPos=100,80,1100,780\nShowCmd=1\n");
    auto window = MakeWindow({"dorvale", dir.Path()}, system);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 10000)) << "the compositor never showed the window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*window).startsWith("Scan completed in "); }, 10000))
        << Status(*window).toStdString();
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 2);
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersTotSize, 5004u);
    EXPECT_EQ(window->size(), QSize(1000, 700));
    EXPECT_FALSE(window->testAttribute(Qt::WA_Moved)) << "a position was set";
}

}  // namespace
}  // namespace dorvale
