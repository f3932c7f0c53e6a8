// The window tests run on Qt's offscreen platform, in English (United States), with the
// program's own English catalog. Every window show writes the file-manager integration
// files, so the data and configuration homes are temporary folders of this run.
#include <gtest/gtest.h>

#include <QLocale>

#include "dorvale_application.h"
#include "temp_dir.h"
#include "translation.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const dorvale::TTempDir homes;
    qputenv("XDG_DATA_HOME", (homes.Path() + "/data").c_str());
    qputenv("XDG_CONFIG_HOME", (homes.Path() + "/config").c_str());
    dorvale::TDorvaleApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    dorvale::SetTranslationCatalogDir(DORVALE_CATALOG_DIR);
    dorvale::SetTranslationLanguage("en");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
