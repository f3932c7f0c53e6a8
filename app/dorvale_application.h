// The application object. An error that escapes any event handler is swallowed here, so a
// failing handler never ends the program. UI thread.
#pragma once
#include <QApplication>

namespace dorvale {

class TDorvaleApplication : public QApplication {
public:
    TDorvaleApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace dorvale
