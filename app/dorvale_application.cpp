#include "dorvale_application.h"

#include <QLibraryInfo>
#include <QLocale>

namespace dorvale {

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
    const QLocale language(QString::fromStdString(languageCode));
    if (!FQtTexts.load(language, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    installTranslator(&FQtTexts);
    return true;
}

}  // namespace dorvale
