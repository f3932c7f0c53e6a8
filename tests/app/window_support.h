// Shared pieces of the window tests: the window over a fake drive list, the fixtures, and
// answers to the dialogs a scan opens.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string_view>

#include "main_window.h"
#include "temp_dir.h"

namespace dorvale {

struct TFakeSystem {
    std::vector<TDrive> Drives;
    std::function<std::vector<TDrive>()> ListDrives;  // set: asked instead of Drives
    bool Admin = true;
    TDriveSpace Space{250'000'000, 1'000'000'000, 700'000'000};  // 50 MB kept for root
    std::shared_ptr<int> ShiftQueries;  // counts the Shift queries; set: Shift is held
    std::string SettingsPath;           // empty: no settings file
    std::string StateHome;              // empty: no history of scans
    std::function<bool(const std::string& path)> RestartAsAdministrator;
    std::string Pkexec = "/bin/sh";      // any program: pkexec is there, yet no reader to offer
    std::string MftReaderProgram;        // the one-shot MFT reader pkexec runs; empty: none
    TDirCalls* WalkCalls = nullptr;      // the walks' system calls; null: the real ones
    bool InstalledCopy = true;           // false: a copy run from its build folder
};

inline std::unique_ptr<TfrmDorvaleMain> MakeWindow(const TArguments& args, const TFakeSystem& system = {},
                                                   const TStartState& start = {}) {
    TWindowServices services;
    services.ListDrives = system.ListDrives ? system.ListDrives : [drives = system.Drives] { return drives; };
    services.IsAdministrator = [admin = system.Admin](bool) { return admin; };
    services.DriveSpace = [space = system.Space](const std::string&) { return space; };
    services.SettingsPath = system.SettingsPath;
    services.StateHome = system.StateHome;
    services.RestartAsAdministrator = system.RestartAsAdministrator;
    services.WalkCalls = system.WalkCalls;
    services.InstalledCopy = system.InstalledCopy;
    if (system.ShiftQueries)
        services.ShiftHeld = [queries = system.ShiftQueries] {
            ++*queries;
            return true;
        };
    services.PkexecPath = system.Pkexec;
    services.MftReaderProgram = system.MftReaderProgram;
    return std::make_unique<TfrmDorvaleMain>(args, start, services);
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

// A scan runs on a thread of its own; waits until the window took its end and let go of the
// busy state.
inline bool WaitForScan(const TfrmDorvaleMain& window) {
    return QTest::qWaitFor([&] { return !window.ScanInProgress(); }, 20000);
}

inline QString Status(const TfrmDorvaleMain& window) { return Find<QLabel>(window, "lblStatus")->text(); }

// The status says the scan ended, well or not.
inline bool ScanEnded(const TfrmDorvaleMain& window) {
    return Status(window).startsWith("Scan completed in ") || Status(window).startsWith("Error: ");
}

// d0..d2 with five files of five bytes each (so each gets a file-group row), and d2/inner/g.
inline void MakeSmallTree(const std::string& root) {
    for (int d = 0; d < 3; ++d) {
        const std::string folder = root + "/d" + std::to_string(d);
        std::filesystem::create_directories(folder);
        for (int f = 0; f < 5; ++f) WriteText(folder + "/f" + std::to_string(f) + ".txt", "12345");
    }
    std::filesystem::create_directories(root + "/d2/inner");
    WriteText(root + "/d2/inner/g", "1234567890");
}

// The tree's row named `name` among `parent`'s children, invalid when there is none.
inline QModelIndex ChildNamed(const TFolderTreeModel& model, const QModelIndex& parent, const QString& name) {
    for (int k = 0; k < model.rowCount(parent); ++k) {
        const QModelIndex child = model.index(k, 0, parent);
        if (model.data(child, Qt::DisplayRole).toString() == name) return child;
    }
    return {};
}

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

// Runs `answer` on the next modal dialog of type D as soon as it is shown. A dialog still
// open a few seconds later (unanswered, or its answer did not close it) fails the test and
// is closed, so that no test waits forever in a modal loop.
template <class D, class F>
void AnswerNextDialog(F answer) {
    struct TWatch {
        bool Answered = false;
        QPointer<QDialog> Dialog;
    };
    auto* timer = new QTimer;
    auto watch = std::make_shared<TWatch>();
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    QObject::connect(timer, &QTimer::timeout, [timer, answer, watch, deadline] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool closed = watch->Answered && (!watch->Dialog || modal != watch->Dialog);
        if (!closed && !watch->Answered) {
            if (auto* dialog = qobject_cast<D*>(modal)) {
                watch->Answered = true;
                watch->Dialog = dialog;
                answer(*dialog);
                return;
            }
        }
        if (!closed && !deadline.hasExpired()) return;
        timer->stop();
        timer->deleteLater();
        if (closed) return;
        ADD_FAILURE() << (watch->Answered ? "the answered dialog did not close" : "no dialog of the expected kind came");
        if (modal) modal->QDialog::done(QDialog::Rejected);
    });
    timer->start(10);
}

// `filters`, when given, receives the dialog's name filters.
inline void ChooseFileInNextDialog(const std::string& path, QStringList* filters = nullptr) {
    AnswerNextDialog<QFileDialog>([path, filters](QFileDialog& dialog) {
        if (filters) *filters = dialog.nameFilters();
        // selectFile leaves the name box alone while it has the focus.
        if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
        dialog.selectFile(QString::fromStdString(path));
        dialog.QDialog::accept();  // QFileDialog::accept checks the choice against the file system
    });
}

}  // namespace dorvale
