// The main of the window benchmarks: the offscreen platform unless one is named, English texts.
#include <benchmark/benchmark.h>

#include "dorvale_application.h"
#include "translation.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    dorvale::TDorvaleApplication app(argc, argv);
    dorvale::SetTranslationCatalogDir(DORVALE_CATALOG_DIR);
    dorvale::SetTranslationLanguage("en");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
