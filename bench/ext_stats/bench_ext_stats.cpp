// Extension statistics over 1,000,000 files: the one pass that totals and ranks the types.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ext_stats.h"
#include "table_builder.h"

namespace dorvale {
namespace {

using test::TTableBuilder;

// With 1,000 files per folder this gives 1,000 folders.
constexpr uint64_t kFiles = 1'000'000;
constexpr uint64_t kFilesPerFolder = 1'000;

// 400 extensions of mixed case and length, a Zipf-like share each, plus names without one.
std::u16string ExtensionOf(uint64_t n) {
    static const std::vector<std::u16string> extensions = [] {
        std::vector<std::u16string> all;
        const char16_t* stems[] = {u"txt", u"JPG", u"dll", u"Log", u"mp4", u"tar.gz", u"jsonl", u"cache"};
        // For example, i = 0 gives ".txta" and i = 26 gives ".dlla1"; the 400 results are
        // distinct.
        for (int i = 0; i < 400; ++i) all.push_back(u"." + std::u16string(stems[i % 8]) + std::u16string(1, u'a' + i % 26) +
                                                    (i >= 26 ? std::u16string(1, u'0' + i / 26 % 10) : u""));
        return all;
    }();
    if (n % 17 == 0) return u"";
    const uint64_t rank = (n * 2654435761u) % 1000;
    // Squaring favours low indexes: ranks 0 to 49 give index 0, while index 399 gets rank 999
    // alone. The largest value is 998001 / 2500 = 399, so the modulo changes nothing at 400
    // extensions.
    return extensions[rank * rank / 2500 % extensions.size()];
}

TTableBuilder& MillionFiles() {
    // Built once on the first call and kept until the process ends, so repeated runs of the
    // benchmark share it.
    static TTableBuilder* table = [] {
        auto* t = new TTableBuilder;
        TMFT_RECORD* folder = nullptr;
        for (uint64_t n = 0; n < kFiles; ++n) {
            // True for n = 0 as well, so `folder` is set before the first file needs it.
            if (n % kFilesPerFolder == 0) folder = t->Folder(t->Root(), u"d" + std::u16string(1, u'a' + n / kFilesPerFolder % 26) +
                                                                          std::u16string(1, u'a' + n / kFilesPerFolder / 26 % 26));
            t->File(folder, u"file" + std::u16string(1, u'a' + n % 26) + ExtensionOf(n), (n * 7919) % 10'000'003);
        }
        t->Finish();
        return t;
    }();
    return *table;
}

void BM_BuildExtensionStats(benchmark::State& state) {
    // Fetched before the timed loop, which keeps building the table out of the measurement.
    TTableBuilder& table = MillionFiles();
    TExtSizes stats;
    for (auto _ : state) {
        // `stats` is reused, so later iterations rebuild an object that already held a result.
        stats.Build(table.Scan().FileList());
        benchmark::DoNotOptimize(stats.Entries().data());
    }
    state.counters["entries"] = static_cast<double>(table.Scan().FileList().size());
    state.counters["types"] = static_cast<double>(stats.Entries().size());
}
BENCHMARK(BM_BuildExtensionStats)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorvale

BENCHMARK_MAIN();
