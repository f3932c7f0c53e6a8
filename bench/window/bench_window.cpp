// The main window's first paint with a million-entry table, and opening a folder of 100,000
// files, on Qt's offscreen platform. The table is built in memory and shown through the
// window's own tree, delegate and layout.
#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QTreeView>
#include <memory>

#include "main_window.h"
#include "bench_tables.h"
#include "table_builder.h"
#include "tree_view_state.h"

namespace dorvale {
namespace {

using test::TTableBuilder;
using bench::MillionTable;
using bench::Name;

// One folder with 100,000 files (under its file-group row).
TTableBuilder& WideTable() {
    static TTableBuilder* table = [] {
        auto* t = new TTableBuilder;
        TMFT_RECORD* wide = t->Folder(t->Root(), u"wide");
        for (uint64_t n = 0; n < 100000; ++n) t->File(wide, Name("f", n, ".txt"), (n * 7919) % 1000003);
        t->Finish();
        return t;
    }();
    return *table;
}

// The window as a user sees it after start, its tree reached through the view's own model.
struct TShownWindow {
    TShownWindow() {
        TWindowServices services;
        services.ListDrives = [] { return std::vector<TDrive>{}; };
        services.IsAdministrator = [](bool) { return true; };
        services.DriveSpace = [](const std::string&) { return TDriveSpace{}; };
        Window = std::make_unique<TfrmDorvaleMain>(TArguments{"dorvale"}, TStartState{}, services);
        Window->show();
        Tree = Window->findChild<QTreeView*>("vst");
        Model = dynamic_cast<TFolderTreeModel*>(Tree->model());
    }
    ~TShownWindow() { Model->Clear(); }

    // What the scan driver does once the table is sorted.
    void Fill(const TNTFS_FILES& scan) {
        Model->FillTree(&scan);
        Tree->expand(Model->TopIndex());
        Model->SortTree(TViewState(*Tree));
    }

    std::unique_ptr<TfrmDorvaleMain> Window;
    QTreeView* Tree = nullptr;
    TFolderTreeModel* Model = nullptr;
};

void BM_FillSortAndFirstPaint(benchmark::State& state) {
    TTableBuilder& table = MillionTable();
    TShownWindow shown;
    for (auto _ : state) {
        shown.Fill(table.Scan());
        benchmark::DoNotOptimize(shown.Window->grab());
        state.PauseTiming();
        shown.Model->Clear();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(table.Scan().FileList().size());
}
BENCHMARK(BM_FillSortAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstPaint(benchmark::State& state) {
    TTableBuilder& table = MillionTable();
    TShownWindow shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.Model->Clear();
        shown.Fill(table.Scan());
        state.ResumeTiming();
        benchmark::DoNotOptimize(shown.Window->grab());
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenFolderOf100000FilesAndPaint(benchmark::State& state) {
    TTableBuilder& table = WideTable();
    TShownWindow shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.Model->Clear();
        shown.Fill(table.Scan());
        const QModelIndex wide = shown.Model->index(0, 0, shown.Model->TopIndex());
        state.ResumeTiming();
        shown.Tree->expand(wide);
        // More than three files hang under the folder's file-group row.
        shown.Tree->expand(shown.Model->index(0, 0, wide));
        benchmark::DoNotOptimize(shown.Window->grab());
    }
}
BENCHMARK(BM_OpenFolderOf100000FilesAndPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace dorvale
