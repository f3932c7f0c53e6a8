// One timFass tick of the type cache on this system's MIME database and icon theme: how long
// the window is held while a batch of new extensions is looked up.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPixmap>

#include "type_cache.h"

namespace dorvale {
namespace {

void BM_FetchOneTickOfNewTypes(benchmark::State& state) {
    const char* known[] = {".txt", ".jpg", ".png", ".pdf", ".mp4", ".zip", ".gz",  ".html",
                           ".cpp", ".h",   ".py",  ".so",  ".deb", ".iso", ".odt", ".json"};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TFileAssociationDetails types{QPixmap(16, 16)};
        // Every round asks for unknown names too, as a scan of odd files does.
        for (int i = 0; i < TFileAssociationDetails::kFetchPerTick; ++i)
            types.AddExtension(i % 2 ? QString(known[i]) : QString(".x%1y%2").arg(round).arg(i));
        ++round;
        state.ResumeTiming();
        types.timFassTimer();
        benchmark::DoNotOptimize(types.PendingCount());
    }
    state.counters["per_tick"] = TFileAssociationDetails::kFetchPerTick;
}
BENCHMARK(BM_FetchOneTickOfNewTypes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorvale

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
