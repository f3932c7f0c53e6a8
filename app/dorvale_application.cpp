#include "dorvale_application.h"

#include <QLibraryInfo>
#include <QLocale>

namespace dorvale {

namespace {

// The language table's codes of the two Chinese scripts are no locale names.
QLocale QtLocaleOf(const std::string& code) {
    const QString name = QString::fromStdString(code);
    if (name.isEmpty()) return QLocale::system();
    if (name.compare("zh_CHS", Qt::CaseInsensitive) == 0)
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    if (name.compare("zh_CHT", Qt::CaseInsensitive) == 0)
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    return QLocale(name);
}

}  // namespace

TDorvaleApplication::TDorvaleApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // No display name: Qt would append it to every window title.
    setApplicationName("dorvale");
}

bool TDorvaleApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Deliberately silent: the window stays usable and shows nothing.
        return false;
    }
}

bool TDorvaleApplication::LoadQtTranslations(const std::string& languageCode) {
    removeTranslator(&FQtTexts);
    const QLocale language = QtLocaleOf(languageCode);
    if (!FQtTexts.load(language, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    installTranslator(&FQtTexts);
    return true;
}

}  // namespace dorvale
