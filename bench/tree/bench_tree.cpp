// Folder tree speed and memory on large tables built in memory.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "folder_tree_model.h"
#include "bench_tables.h"
#include "table_builder.h"
#include "tree_columns.h"

namespace dorvale {
namespace {

using test::TTableBuilder;
using bench::MillionTable;
using bench::Name;

// Answers yes for any index, so the model can be sorted as a fully opened tree without a widget
// behind it.
class TAllExpanded : public TTreeViewState {
public:
    bool IsExpanded(const QModelIndex&) const override { return true; }
};

// One folder with 100,000 files and a subfolder.
TTableBuilder& WideTable() {
    static TTableBuilder* table = [] {
        auto* t = new TTableBuilder;
        TMFT_RECORD* wide = t->Folder(t->Root(), u"wide");
        // This subfolder takes row 0 under "wide", which puts the file-group row at row 1, where
        // ExpandWide looks for it.
        t->File(t->Folder(wide, u"sub"), u"x", 1);
        for (uint64_t n = 0; n < 100000; ++n)
            t->File(wide, Name("f", n), (n * 7919) % 1000003);
        t->Finish();
        return t;
    }();
    return *table;
}

void FirstSort(TFolderTreeModel& model, const TTreeViewState& view) {
    model.rowCount(model.TopIndex());  // the view opens the top row
    model.SortTree(view);
}

void BM_FillTreeAndFirstSort(benchmark::State& state) {
    TTableBuilder& table = MillionTable();
    TAllExpanded view;
    for (auto _ : state) {
        TFolderTreeModel model;
        model.FillTree(&table.Scan());
        FirstSort(model, view);
        benchmark::DoNotOptimize(model.NodeCount());
        // Clearing a million entries' worth of rows is kept out of the measured time; the
        // destructor then runs on a model already emptied.
        state.PauseTiming();
        model.Clear();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(table.Scan().FileList().size());
}
BENCHMARK(BM_FillTreeAndFirstSort)->Unit(benchmark::kMillisecond);

// Opening the folder shows its subfolder and the file-group row; opening that makes and sorts
// the 100,000 file rows.
void ExpandWide(benchmark::State& state, int headerClick) {
    TTableBuilder& table = WideTable();
    TAllExpanded view;
    for (auto _ : state) {
        // Building, filling and first sorting happen with the clock stopped, so the figure covers
        // just the two openings below.
        state.PauseTiming();
        TFolderTreeModel model;
        // A negative headerClick keeps the sort state the model starts with. A column is set
        // before FillTree, so the measured openings already use it.
        if (headerClick >= 0) model.SetSortState(headerClick, Qt::AscendingOrder);
        model.FillTree(&table.Scan());
        FirstSort(model, view);
        const QModelIndex wide = model.index(0, 0, model.TopIndex());
        state.ResumeTiming();
        // Same order as in FirstSort: rowCount first, then the call that acts on the opened row.
        model.rowCount(wide);
        model.OnExpanded(wide, view);
        const QModelIndex group = model.index(1, 0, wide);
        model.rowCount(group);
        model.OnExpanded(group, view);
        benchmark::DoNotOptimize(model.NodeCount());
        state.PauseTiming();
        model.Clear();
        state.ResumeTiming();
    }
}

void BM_ExpandFolderOf100kFiles_BySize(benchmark::State& state) { ExpandWide(state, -1); }
void BM_ExpandFolderOf100kFiles_ByName(benchmark::State& state) { ExpandWide(state, kColFolder); }
BENCHMARK(BM_ExpandFolderOf100kFiles_BySize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandFolderOf100kFiles_ByName)->Unit(benchmark::kMillisecond);

// The second field of statm is the resident set in pages, hence the multiplication by the page
// size. If the file can't be read, the result is 0.
size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Every row of the million-entry table made: the data the model keeps per row.
void BM_RowMemoryAllRowsMade(benchmark::State& state) {
    // The table is built before the first memory reading, so its own size stays out of the
    // difference.
    TTableBuilder& table = MillionTable();
    for (auto _ : state) {
        const size_t before = ResidentBytes();
        TFolderTreeModel model;
        model.FillTree(&table.Scan());
        // An explicit stack visits the nodes. Asking each one for its children is what makes the
        // rows, so NodeCount is read after the loop.
        std::vector<TNodeId> pending{kTopNode};
        while (!pending.empty()) {
            const TNodeId n = pending.back();
            pending.pop_back();
            for (uint32_t k = 0; k < model.ChildCount(n); ++k) pending.push_back(model.Child(n, k));
        }
        const double rows = static_cast<double>(model.NodeCount());
        state.counters["rows"] = rows;
        state.counters["row_data_bytes"] = static_cast<double>(sizeof(TNodeData) + sizeof(TNodeId));
        state.counters["model_bytes_per_row"] = static_cast<double>(model.RowMemoryBytes()) / rows;
        // pending is still in scope here, so its buffer counts in this figure but not in
        // model_bytes_per_row.
        state.counters["resident_bytes_per_row"] = static_cast<double>(ResidentBytes() - before) / rows;
    }
}
// One pass only: a second could be served from memory the allocator kept after the first, and the
// resident figure would come out too low.
BENCHMARK(BM_RowMemoryAllRowsMade)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace dorvale

BENCHMARK_MAIN();
