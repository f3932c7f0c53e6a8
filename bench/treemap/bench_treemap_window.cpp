// Dragging the window's edge with a million files in the treemap, on Qt's offscreen platform:
// every step resizes the window and lets it repaint, as a drag does. Frames per second =
// 1000 / the time of one step in milliseconds. Then the drag ends: the time until the map of
// the last size is shown, and the longest the window's thread was held meanwhile.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "bench_tables.h"
#include "main_window.h"
#include "treemap_panel.h"
#include "table_builder.h"
#include "tree_view_state.h"

namespace dorvale {
namespace {

void BM_DragWindowEdge(benchmark::State& state) {
    test::TTableBuilder& table = bench::MillionTable();
    TWindowServices services;
    services.ListDrives = [] { return std::vector<TDrive>{}; };
    services.IsAdministrator = [](bool) { return true; };
    services.DriveSpace = [](const std::string&) { return TDriveSpace{}; };
    TfrmDorvaleMain window(TArguments{"dorvale"}, TStartState{}, services);
    window.resize(1600, 700);
    window.show();
    auto* tree = window.findChild<QTreeView*>("vst");
    auto& model = dynamic_cast<TFolderTreeModel&>(*tree->model());
    model.FillTree(&table.Scan());
    tree->expand(model.TopIndex());
    model.SortTree(TViewState(*tree));
    window.Treemap().ResultChanged(&table.Scan());
    QApplication::processEvents();
    const QWidget* map = window.findChild<QWidget*>("pbTreemap");
    auto settled = [&] {
        return window.Treemap().Picture().size() == map->size() && !window.Treemap().DrawingRuns();
    };
    while (!settled()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    int step = 0;
    for (auto _ : state) {
        window.resize(1600 - 8 * (step++ % 40), 700);
        QApplication::processEvents();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    QElapsedTimer clock;
    clock.start();
    double longestMs = 0;
    while (!settled()) {
        const qint64 before = clock.nsecsElapsed();
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longestMs = std::max(longestMs, (clock.nsecsElapsed() - before) / 1e6);
    }
    state.counters["settled_ms"] = clock.nsecsElapsed() / 1e6;
    state.counters["longest_ui_ms_settling"] = longestMs;
    state.counters["files"] = static_cast<double>(table.Scan().FileList().size());
    window.Treemap().ResultChanged(nullptr);
    model.Clear();
}
BENCHMARK(BM_DragWindowEdge)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
}  // namespace dorvale
