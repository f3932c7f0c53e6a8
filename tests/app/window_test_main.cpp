// The window tests run on Qt's offscreen platform, in English (United States), with the
// program's own English catalog.
#include <gtest/gtest.h>

#include <QLocale>

#include "dorvale_application.h"
#include "translation.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    dorvale::TDorvaleApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    dorvale::SetTranslationCatalogDir(DORVALE_CATALOG_DIR);
    dorvale::SetTranslationLanguage("en");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
