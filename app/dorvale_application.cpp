#include "dorvale_application.h"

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

}  // namespace dorvale
