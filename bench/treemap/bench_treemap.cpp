// Treemap speed and memory on million-file tables built in memory. Run pinned to a few cores
// (taskset -c 0,1) to see the two-core figures; the shading uses the cores it may run on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "bench_tables.h"
#include "table_builder.h"
#include "tree_rows.h"
#include "treemap_drawing.h"

namespace dorvale {
namespace {

using bench::Name;
using test::TTableBuilder;

constexpr int kWidth = 1600, kHeight = 400;
constexpr uint64_t kFiles = 1000000;
const char* const kTypes[] = {".jpg", ".txt", ".mp4", ".dll", ".exe", ".png", ".log", ".zip",
                              ".pdf", ".iso", ".doc", ".c",   ".h",   ".o",   ".mkv", ".tmp"};

// Zipf-like: the n-th file of a scrambled order has size ~ 1 / rank.
uint64_t ZipfSize(uint64_t n) {
    const uint64_t rank = (n * 2654435761u) % kFiles + 1;
    return static_cast<uint64_t>(4e10 / std::pow(static_cast<double>(rank), 1.1)) + 1;
}

// 100 folders of 10 subfolders of 1,000 files.
void ZipfTree(TTableBuilder& t) {
    uint64_t n = 0;
    for (int a = 0; a < 100; ++a) {
        TMFT_RECORD* top = t.Folder(t.Root(), Name("dir", a));
        for (int b = 0; b < 10; ++b) {
            TMFT_RECORD* sub = t.Folder(top, Name("sub", b));
            for (int c = 0; c < 1000; ++c, ++n) t.File(sub, Name("f", c, kTypes[n % 16]), ZipfSize(n));
        }
    }
}

void OneWideFolder(TTableBuilder& t) {
    TMFT_RECORD* wide = t.Folder(t.Root(), u"wide");
    for (uint64_t n = 0; n < kFiles; ++n) t.File(wide, Name("f", n, kTypes[n % 16]), 4096);
}

// 2,000 folders deep, 500 files on every level.
void DeepChain(TTableBuilder& t) {
    TMFT_RECORD* folder = t.Root();
    uint64_t n = 0;
    for (int level = 0; level < 2000; ++level) {
        folder = t.Folder(folder, u"d");
        for (int f = 0; f < 500; ++f, ++n) t.File(folder, Name("f", f, kTypes[n % 16]), ZipfSize(n));
    }
}

struct TShape {
    TTableBuilder Table;
    TTreeRows Rows;
};

TShape& Shape(const std::string& name) {
    static std::map<std::string, TShape*> shapes;
    auto& s = shapes[name];
    if (!s) {
        s = new TShape;
        if (name == "zipf") ZipfTree(s->Table);
        if (name == "wide") OneWideFolder(s->Table);
        if (name == "deep") DeepChain(s->Table);
        s->Rows.Fill(&s->Table.Finish());
    }
    return *s;
}

TFileColors ColoursOf(const TNTFS_FILES& scan) {
    TExtSizes stats;
    stats.Build(scan.FileList());
    TFileColors colours;
    colours.SetTop12(stats.Top12());
    return colours;
}

// A redraw of rows made by an earlier drawing: what a resize costs.
void BM_Redraw(benchmark::State& state, const char* shapeName) {
    TShape& shape = Shape(shapeName);
    TFileColors colours = ColoursOf(*shape.Rows.Scan());
    TTreemapDrawing drawing;
    drawing.Draw(shape.Rows, colours, kWidth, kHeight);
    for (auto _ : state) benchmark::DoNotOptimize(drawing.Draw(shape.Rows, colours, kWidth, kHeight).Pixels.data());
    state.counters["cores"] = AvailableCores();
    state.counters["rows"] = static_cast<double>(shape.Rows.NodeCount());
    state.counters["rect_bytes_per_file"] =
        static_cast<double>(drawing.RectMemoryBytes()) / static_cast<double>(kFiles);
}
BENCHMARK_CAPTURE(BM_Redraw, zipf, "zipf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Redraw, one_folder_of_equal_files, "wide")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Redraw, chain_2000_deep, "deep")->Unit(benchmark::kMillisecond);

// The first drawing after a scan also makes the rows it walks.
void BM_FirstDraw(benchmark::State& state) {
    TShape& shape = Shape("zipf");
    TFileColors colours = ColoursOf(*shape.Rows.Scan());
    for (auto _ : state) {
        state.PauseTiming();
        TTreeRows rows;
        rows.Fill(shape.Rows.Scan());
        TTreemapDrawing drawing;
        state.ResumeTiming();
        benchmark::DoNotOptimize(drawing.Draw(rows, colours, kWidth, kHeight).Pixels.data());
    }
}
BENCHMARK(BM_FirstDraw)->Unit(benchmark::kMillisecond);

void BM_ExtensionStats(benchmark::State& state) {
    const TNTFS_FILES& scan = *Shape("zipf").Rows.Scan();
    TExtSizes stats;
    for (auto _ : state) stats.Build(scan.FileList());
}
BENCHMARK(BM_ExtensionStats)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorvale

BENCHMARK_MAIN();
