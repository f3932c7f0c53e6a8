// Shared pieces of the window tests: the window over a fake drive list, the fixtures, and
// answers to the dialogs a scan opens.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string_view>

#include "main_window.h"

namespace dorvale {

struct TFakeSystem {
    std::vector<TDrive> Drives;
    bool Admin = true;
    TDriveSpace Space{250'000'000, 1'000'000'000};
};

inline std::unique_ptr<TfrmDorvaleMain> MakeWindow(const TArguments& args, const TFakeSystem& system = {}) {
    TWindowServices services;
    services.ListDrives = [drives = system.Drives] { return drives; };
    services.IsAdministrator = [admin = system.Admin](bool) { return admin; };
    services.DriveSpace = [space = system.Space](const std::string&) { return space; };
    return std::make_unique<TfrmDorvaleMain>(args, TStartState{}, services);
}

inline void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

template <class T>
T* Find(const QObject& window, const char* name) {
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

inline QString Status(const TfrmDorvaleMain& window) { return Find<QLabel>(window, "lblStatus")->text(); }

inline std::string Fixture(const char* name) { return std::string(DORVALE_APP_FIXTURES_DIR) + "/" + name; }

// CI=true: a green run must mean the Windows volumes were read.
inline bool NtfsFixturesRequired() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

// The NTFS fixtures are read-only files outside the repository; without them these tests skip,
// or fail where they are required.
#define SKIP_WITHOUT_NTFS_FIXTURES()                                                   \
    do {                                                                               \
        if (std::filesystem::exists(Fixture("win10-4k.MFT"))) break;                   \
        if (NtfsFixturesRequired())                                                    \
            GTEST_FAIL() << "the NTFS fixtures are missing; CI=true requires them";    \
        GTEST_SKIP() << "the NTFS fixtures are missing (see tests/CMakeLists.txt)";    \
    } while (false)

inline TDrive NtfsDrive(const std::string& mountPoint, const char* label) {
    TDrive d;
    d.MountPoint = mountPoint;
    d.Device = "/dev/loop9";
    d.FileSystemName = "NTFS";
    d.Label = label;
    d.Kind = TDriveKind::Fixed;
    return d;
}

// Runs `answer` on the next modal dialog of type D as soon as it is shown.
template <class D, class F>
void AnswerNextDialog(F answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start(10);
}

inline void ChooseFileInNextDialog(const std::string& path) {
    AnswerNextDialog<QFileDialog>([path](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(path));
        static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept checks the choice
    });
}

}  // namespace dorvale
