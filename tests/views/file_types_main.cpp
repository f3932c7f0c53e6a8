// The type cache and file-types model tests: a GUI application on the offscreen platform over
// a temporary MIME database and icon theme.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>
#include <cstdio>

#include "mime_fixture.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string reason;
    if (!dorvale::test::MakeMimeFixture(DORVALE_MIME_SOURCE, reason))
        std::fprintf(stderr, "type tests skip: %s\n", reason.c_str());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    dorvale::test::UseFixtureIconTheme();
    const int result = RUN_ALL_TESTS();
    dorvale::test::RemoveMimeFixture();
    return result;
}
