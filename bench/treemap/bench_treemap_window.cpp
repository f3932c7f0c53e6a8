// Dragging the window's edge with a million files in the treemap, on Qt's offscreen platform:
// every step resizes the window and lets it repaint, as a drag does. Frames per second =
// 1000 / the time of one step in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <memory>

#include "bench_tables.h"
#include "main_window.h"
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
    int step = 0;
    for (auto _ : state) {
        window.resize(1600 - 8 * (step++ % 40), 700);
        QApplication::processEvents();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["files"] = static_cast<double>(table.Scan().FileList().size());
    window.Treemap().ResultChanged(nullptr);
    model.Clear();
}
BENCHMARK(BM_DragWindowEdge)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
}  // namespace dorvale
