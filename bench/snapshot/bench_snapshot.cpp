// Snapshot writing of a 1,000,000-entry generated result: the encoding with its compression
// (the part that runs after every scan), the whole write through a temporary file, and the
// read back. Reports bytes per entry on disk and the cores the compression may use.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "bench_random.h"
#include "name_maker.h"
#include "snapshot.h"
#include "snapshot_source.h"
#include "table_builder.h"

namespace dorvale::bench {
namespace {

using test::TTableBuilder;

constexpr uint64_t kEntries = 1'000'000;
constexpr double kSecond = 1.0 / 86400;

// Folders of 1 to 60 files, up to six deep, named as on a real disk; sizes spread over many
// orders of magnitude; each folder's files written within hours of each other over three years.
TTableBuilder& GeneratedResult() {
    static TTableBuilder* table = [] {
        auto* t = new TTableBuilder(u"/home");
        TRandom rnd(21);
        std::vector<std::pair<TMFT_RECORD*, uint32_t>> folders{{t->Root(), 0u}};
        uint64_t made = 1;
        while (made < kEntries) {
            const auto [parent, depth] = folders[rnd.Below(folders.size())];
            const uint64_t seed = rnd.Next();
            TMFT_RECORD* folder = t->Folder(parent, MakeFolderName(rnd, depth, static_cast<uint32_t>(made), seed));
            ++made;
            if (depth + 1 < 6) folders.push_back({folder, depth + 1});
            const TFolderTheme theme = ThemeOf(seed);
            const double base = test::kSummerNoon - static_cast<double>(rnd.Between(0, 3 * 365 * 86400)) * kSecond;
            const uint64_t files = rnd.Between(1, 60);
            for (uint64_t i = 0; i < files && made < kEntries; ++i, ++made) {
                const uint64_t size = rnd.Next() % (uint64_t{1} << rnd.Between(0, 32));
                const double modified = base + static_cast<double>(rnd.Between(0, 4 * 3600)) * kSecond +
                                        static_cast<double>(rnd.Between(0, 9'999'999)) * 1e-7 * kSecond;
                t->File(folder, MakeFileName(rnd, theme, static_cast<uint32_t>(i), 60), size, modified);
            }
        }
        t->Finish();
        return t;
    }();
    return *table;
}

TSnapshotInfo Info(TNTFS_FILES& scan) {
    TSnapshotInfo info;
    info.Target = "/home";
    info.Traits = scan.Traits();
    return info;
}

void SetCounters(benchmark::State& state, size_t bytes, size_t entries) {
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["bytes_per_entry"] = static_cast<double>(bytes) / static_cast<double>(entries);
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

void BM_EncodeSnapshot(benchmark::State& state) {
    TNTFS_FILES& scan = GeneratedResult().Scan();
    std::string bytes, error;
    for (auto _ : state) {
        if (!EncodeSnapshot(scan.Table(), Info(scan), bytes, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    SetCounters(state, bytes.size(), scan.FileList().size());
}
BENCHMARK(BM_EncodeSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteSnapshot(benchmark::State& state) {
    TNTFS_FILES& scan = GeneratedResult().Scan();
    const std::string output = "/tmp/dorvale-bench-" + std::to_string(::getpid()) + ".dvsnap";
    std::string error;
    for (auto _ : state)
        if (!WriteSnapshot(scan.Table(), Info(scan), output, error)) state.SkipWithError(error.c_str());
    std::string bytes;
    EncodeSnapshot(scan.Table(), Info(scan), bytes, error);
    SetCounters(state, bytes.size(), scan.FileList().size());
    std::remove(output.c_str());
}
BENCHMARK(BM_WriteSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeSnapshot(benchmark::State& state) {
    TNTFS_FILES& scan = GeneratedResult().Scan();
    std::string bytes, error;
    EncodeSnapshot(scan.Table(), Info(scan), bytes, error);
    TFileTable table;
    TSnapshotInfo info;
    for (auto _ : state)
        if (!DecodeSnapshot(bytes, table, info, error)) state.SkipWithError(error.c_str());
    SetCounters(state, bytes.size(), table.FileList().size());
}
BENCHMARK(BM_DecodeSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dorvale::bench

BENCHMARK_MAIN();
