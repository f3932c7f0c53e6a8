// The window's scan of an MFT dump on the offscreen platform, as a user starts it (the dump
// entry and its file dialog). Per run it prints how long the window took from the dialog's OK
// to the shown result, the read time the status line gives, and the longest time the window's
// thread did not answer: the largest gap between the ticks of a 1 ms timer from OK on (the old
// result freed, the new scanner opened) while the scan ran,
// and the gap in which the finished table became the shown result (tree, treemap, file types).
// It also prints when the tree first painted the result and when the treemap first painted
// its picture (both from OK), and the process's peak resident memory so far.
// Not a test: it prints figures and asserts nothing.
//
// Usage: bench_window_scan DUMP [--runs=N]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QTreeView>
#include <sys/resource.h>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "dorvale_application.h"
#include "main_window.h"
#include "treemap_panel.h"
#include "translation.h"

namespace dorvale {
namespace {

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct TRunFigures {
    double ShownMs = 0;         // from OK in the dialog to the shown result
    QString Status;             // the window's own "Scan completed in ..." line
    double LongestScanGapMs = 0;
    double ResultGapMs = 0;     // the gap that ended with the result shown
    double TreePaintedMs = 0;   // the tree's first paint of the result
    double MapPaintedMs = 0;    // the treemap's first paint of its picture
    double PeakAtTreeMb = 0;    // the peak resident memory when the tree first painted
};

// Notes the time of the first paint for which `ready` holds.
class TFirstPaint : public QObject {
public:
    TFirstPaint(QWidget* widget, const QElapsedTimer& clock, std::function<bool()> ready, double& at)
        : FClock(clock), FReady(std::move(ready)), FAt(at) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && FAt == 0 && FClock.isValid() && FReady())
            FAt = FClock.nsecsElapsed() / 1e6;
        return false;
    }

private:
    const QElapsedTimer& FClock;
    std::function<bool()> FReady;
    double& FAt;
};


std::unique_ptr<TfrmDorvaleMain> ShownWindow() {
    TWindowServices services;
    services.ListDrives = [] { return std::vector<TDrive>{}; };
    services.IsAdministrator = [](bool) { return true; };
    services.DriveSpace = [](const std::string&) { return TDriveSpace{}; };
    auto window = std::make_unique<TfrmDorvaleMain>(TArguments{"dorvale"}, TStartState{}, services);
    window->show();
    QApplication::processEvents();
    return window;
}

TRunFigures ScanOnce(TfrmDorvaleMain& window, const QString& dump) {
    TRunFigures figures;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    bool shown = false;
    TFirstPaint treePaint(window.findChild<QTreeView*>("vst")->viewport(), clock, [&] {
        if (window.Scan() == nullptr) return false;
        figures.PeakAtTreeMb = PeakRssMb();
        return true;
    }, figures.TreePaintedMs);
    TFirstPaint mapPaint(window.findChild<QWidget*>("pbTreemap"), clock,
                         [&] { return window.Scan() != nullptr && !window.Treemap().Picture().isNull(); },
                         figures.MapPaintedMs);
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    // The first tick that finds the result shown ends the gap in which it was shown.
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double gapMs = (now - lastTick) / 1e6;
        lastTick = now;
        if (shown) return;
        shown = window.Scan() != nullptr;
        double& longest = shown ? figures.ResultGapMs : figures.LongestScanGapMs;
        longest = std::max(longest, gapMs);
    });
    // The dialog the dump entry opens is answered as soon as it shows.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        answer.stop();
        dialog->selectFile(dump);
        clock.start();
        meter.start();
        dialog->QDialog::accept();
    });
    answer.start(1);
    auto* combo = window.findChild<QComboBox*>("cbDrive");
    const int dumpEntry = combo->count() - 1;
    combo->setCurrentIndex(dumpEntry);
    emit combo->activated(dumpEntry);
    while (window.ScanInProgress()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    figures.ShownMs = clock.nsecsElapsed() / 1e6;
    while ((!shown || figures.TreePaintedMs == 0 || figures.MapPaintedMs == 0) && window.Scan() &&
           clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    meter.stop();
    figures.Status = window.findChild<QLabel*>("lblStatus")->text();
    return figures;
}

}  // namespace
}  // namespace dorvale

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DUMP [--runs=N]\n", argv[0]);
        return 2;
    }
    int runs = 5;
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]).rfind("--runs=", 0) == 0) runs = std::max(1, std::stoi(argv[i] + 7));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    dorvale::TDorvaleApplication app(argc, argv);
    dorvale::SetTranslationCatalogDir(DORVALE_CATALOG_DIR);
    dorvale::SetTranslationLanguage("en");
    auto window = dorvale::ShownWindow();
    const QString dump = QString::fromLocal8Bit(argv[1]);
    for (int run = 0; run < runs; ++run) {
        const dorvale::TRunFigures f = dorvale::ScanOnce(*window, dump);
        std::printf("run %d: shown after %.0f ms; tree painted %.0f ms; treemap painted %.0f ms; longest gap while "
                    "scanning %.1f ms; showing the result %.1f ms; peak RSS %.0f MB (%.0f MB when the tree showed); %s\n",
                    run + 1, f.ShownMs, f.TreePaintedMs, f.MapPaintedMs, f.LongestScanGapMs, f.ResultGapMs,
                    dorvale::PeakRssMb(), f.PeakAtTreeMb, f.Status.toUtf8().constData());
    }
    return 0;
}
