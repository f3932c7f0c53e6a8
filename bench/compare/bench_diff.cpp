// TScanDiff between two generated results of 1,001,101 entries each: 100 folders of 10
// subfolders of 1,000 files, then one folder renamed, 1% of the files grown, 1% removed and
// 1% added. Reports the time, the peak heap the comparison took per entry and the cores it
// could use (run once as is and once under `taskset -c 0,1`).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench_tables.h"
#include "platform/process_limits.h"
#include "scan_diff.h"

namespace {

std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

void Note(size_t bytes) {
    const size_t live = gLive.fetch_add(bytes) + bytes;
    size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {}
}

}  // namespace

// Sized frees keep the count exact without a header per block. These replace the global
// operators, so the compiler's pairing of new with free does not apply.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Note(n);
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t n) noexcept {
    gLive.fetch_sub(n);
    std::free(p);
}

namespace dorvale::bench {
namespace {

// Identity of file c of subfolder b of folder a, the same in both results.
uint64_t FileIdentity(int a, int b, int c) { return 1'000'000 + static_cast<uint64_t>(a) * 10'000 + b * 1'000 + c; }
uint64_t FolderIdentity(int a, int b) { return 100 + static_cast<uint64_t>(a) * 11 + (b + 1); }

test::TTableBuilder& Result(bool changed) {
    auto* t = new test::TTableBuilder;
    TFileTable& table = t->Scan().Table();
    table.SetIdentity(t->Root()->RecNo, {0, 5});
    uint64_t n = 0;
    for (int a = 0; a < 100; ++a) {
        TMFT_RECORD* top = t->Folder(t->Root(), Name(changed && a == 7 ? "renamed" : "dir", a));
        table.SetIdentity(top->RecNo, {0, FolderIdentity(a, -1)});
        for (int b = 0; b < 10; ++b) {
            TMFT_RECORD* sub = t->Folder(top, Name("sub", b));
            table.SetIdentity(sub->RecNo, {0, FolderIdentity(a, b)});
            for (int c = 0; c < 1000; ++c, ++n) {
                uint64_t size = (n * 7919) % 1000003;
                if (changed && n % 100 == 1) continue;
                if (changed && n % 100 == 2) size += 4096;
                const double modified = test::kSummerNoon - static_cast<double>(n % 1000);
                TMFT_RECORD* f = t->File(sub, Name("file", c, ".dat"), size, modified);
                table.SetIdentity(f->RecNo, {0, FileIdentity(a, b, c)});
                if (changed && n % 100 == 3) t->File(sub, Name("added", c, ".dat"), 12345);
            }
        }
    }
    t->Finish();
    return *t;
}

// Arg 1: one source, entries pair by identity first; 0: by path alone (an export against its
// folder, two different folders).
void BM_DiffMillionEntries(benchmark::State& state) {
    static test::TTableBuilder& before = Result(false);
    static test::TTableBuilder& after = Result(true);
    const TFileTable& old = before.Scan().Table();
    const TFileTable& now = after.Scan().Table();
    const TDiffOptions options{false, state.range(0) != 0, true};
    size_t peak = 0;
    for (auto _ : state) {
        const size_t base = gLive.load();
        gPeak = base;
        const TScanDiff diff(old, now, options);
        benchmark::DoNotOptimize(diff.Totals());
        peak = gPeak.load() - base;
    }
    const TScanDiff check(old, now, options);
    state.counters["added"] = static_cast<double>(check.Totals().Added);
    state.counters["removed"] = static_cast<double>(check.Totals().Removed);
    state.counters["moved"] = static_cast<double>(check.Totals().Moved);
    const double entries = static_cast<double>(old.FileList().size() + now.FileList().size()) / 2;
    state.counters["entries"] = entries;
    state.counters["bytes_per_entry"] = static_cast<double>(peak) / entries;
    state.counters["cores"] = UsableCpuCount();
}
BENCHMARK(BM_DiffMillionEntries)->ArgName("identity")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace dorvale::bench

BENCHMARK_MAIN();
