// File list speed over a million entries built in memory: the size-order index, the name walk,
// the whole-path search on 8 workers, the unfiltered top 1,000 and the "ALL" rows into the model.
// Run under taskset to see a smaller machine: taskset -c 0,1 bench_filelist.
#include <benchmark/benchmark.h>

#include "bench_tables.h"
#include "file_list_model.h"
#include "file_search.h"
#include "size_order.h"
#include "upcase.h"

namespace dorvale {
namespace {

using bench::MillionTable;

const TSizeOrderIndex& Index() {
    static const TSizeOrderIndex* index = new TSizeOrderIndex(MillionTable().Scan());
    return *index;
}

void BM_SizeOrderIndex(benchmark::State& state) {
    const TNTFS_FILES& scan = MillionTable().Scan();
    for (auto _ : state) benchmark::DoNotOptimize(TSizeOrderIndex(scan).Size());
}
BENCHMARK(BM_SizeOrderIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TopThousandUnfiltered(benchmark::State& state) {
    const TSizeOrderIndex& index = Index();
    for (auto _ : state) benchmark::DoNotOptimize(ListByName(index, TNameMatcher(u""), 1000, nullptr).size());
}
BENCHMARK(BM_TopThousandUnfiltered)->Unit(benchmark::kMillisecond);

// A pattern that matches nothing walks every entry.
void BM_NameSearchAll(benchmark::State& state) {
    const TSizeOrderIndex& index = Index();
    const TNameMatcher matcher(u"*.nothing");
    for (auto _ : state) benchmark::DoNotOptimize(ListByName(index, matcher, 0, nullptr).size());
}
BENCHMARK(BM_NameSearchAll)->Unit(benchmark::kMillisecond);

void PathSearch(benchmark::State& state, const char16_t* pattern) {
    const TSizeOrderIndex& index = Index();
    for (auto _ : state) {
        TFileSearch search(index, pattern, true, 0);
        while (!search.WaitFor(std::chrono::milliseconds(1))) {}
        search.Stop();
        benchmark::DoNotOptimize(search.Matches().size());
    }
}
void BM_PathSearchWildcard(benchmark::State& state) { PathSearch(state, u"*\\subb\\*.nothing"); }
void BM_PathSearchText(benchmark::State& state) { PathSearch(state, u"\\nothing\\"); }
BENCHMARK(BM_PathSearchWildcard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PathSearchText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllRowsIntoTheModel(benchmark::State& state) {
    const TNTFS_FILES& scan = MillionTable().Scan();
    const TSizeOrderIndex& index = Index();
    TFormatContext format;
    for (auto _ : state) {
        TFileListModel model(format);
        model.SetRows(&scan, ListByName(index, TNameMatcher(u""), 0, nullptr));
        model.SortRows();
        benchmark::DoNotOptimize(model.RowCount());
    }
}
BENCHMARK(BM_AllRowsIntoTheModel)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace dorvale

int main(int argc, char** argv) {
    dorvale::ResetUpcaseTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
