// Folder totals and the tree order on a wide table and on a very deep one: both should cost
// time in proportion to the entries, whatever the shape.
#include <benchmark/benchmark.h>

#include "bench_tables.h"

namespace dorvale::bench {
namespace {

constexpr int kChainDepth = 20000;

test::TTableBuilder& DeepChain() {
    static test::TTableBuilder* table = [] {
        auto* t = new test::TTableBuilder();
        TMFT_RECORD* folder = t->Root();
        for (int level = 1; level <= kChainDepth; ++level) {
            folder = t->Folder(folder, u"d");
            t->File(folder, u"f", static_cast<uint64_t>(level));
        }
        t->Finish();
        return t;
    }();
    return *table;
}

void BM_Totals(benchmark::State& state, test::TTableBuilder& (*table)()) {
    TNTFS_FILES& scan = table().Scan();
    for (auto _ : state) {
        scan.CalculateDirSizes(true);
        benchmark::DoNotOptimize(scan.Root()->SubFoldersTotSize);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scan.FileList().size()));
}
BENCHMARK_CAPTURE(BM_Totals, MillionWide, MillionTable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Totals, ChainOf20000, DeepChain)->Unit(benchmark::kMillisecond);

void BM_TreeOrder(benchmark::State& state, test::TTableBuilder& (*table)()) {
    TNTFS_FILES& scan = table().Scan();
    for (auto _ : state) scan.SortTreeSizeOrder();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scan.FileList().size()));
}
BENCHMARK_CAPTURE(BM_TreeOrder, MillionWide, MillionTable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeOrder, ChainOf20000, DeepChain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorvale::bench

BENCHMARK_MAIN();
