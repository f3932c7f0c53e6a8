// The application object, with Qt's translations. An error that escapes any event handler is swallowed here, so a
// failing handler never ends the program. UI thread.
#pragma once
#include <QApplication>
#include <QTranslator>
#include <string>

namespace dorvale {

class TDorvaleApplication : public QApplication {
public:
    TDorvaleApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Qt's own texts (dialog buttons, the file dialog) in `languageCode`; false when Qt has
    // no catalog for it, and its texts then stay English.
    bool LoadQtTranslations(const std::string& languageCode);

private:
    QTranslator FQtTexts;
};

}  // namespace dorvale
