/*
 * Hands paths to other programs by two routes: a D-Bus call to the file manager, or a detached
 * process. Folders and properties go over D-Bus first, and a callback takes over when the call
 * cannot be made or fails. Terminals, and the default application when StartsAsOtherUser holds,
 * are started through ForInvokingUser; a new instance is not.
 */
#include "item_launch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <unistd.h>

#include <cstdlib>

#include "platform/detached_start.h"
#include "platform/process_launch.h"

namespace dorvale {

namespace {

constexpr int kFileManagerPatienceMs = 2000;

QString EncodedUrl(const std::string& bytes) { return QString::fromLatin1(LocalFileUrl(bytes).toEncoded()); }

// Calls a FileManager1 method on a list of URLs; `unanswered` runs on an error or time-out.
void CallFileManager(const char* method, const std::vector<std::string>& bytes, std::function<void()> unanswered) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Root's session bus (if any) is not the user's file manager.
    if (StartsAsOtherUser() || !bus.isConnected()) {
        // Here the callback runs before the function returns; after a call was sent it runs later,
        // from the event loop. Callers must cope with both.
        unanswered();
        return;
    }
    QStringList urls;
    for (const std::string& b : bytes) urls << EncodedUrl(b);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", method);
    call << urls << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerPatienceMs));
    // The watcher has no parent, so it frees itself once the reply or the time-out is in. It is
    // still emitting its signal at that point, hence deleteLater rather than delete.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [unanswered = std::move(unanswered)](QDBusPendingCallWatcher* w) {
                         if (w->isError()) unanswered();
                         w->deleteLater();
                     });
}

std::vector<std::string> TerminalCandidates() {
    std::vector<std::string> names = {"x-terminal-emulator"};
    if (const char* own = std::getenv("TERMINAL"); own && *own) names.push_back(own);
    for (const char* known : {"gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal", "lxterminal", "qterminal",
                              "kitty", "alacritty", "foot", "xterm"})
        names.push_back(known);
    return names;
}

// runuser starts even when the program it is to run is missing, so look first.
bool InPath(const std::string& name) {
    // A name with a slash is already a path and is tested as it stands, without a search through
    // PATH.
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    for (const QString& dir : QString::fromLocal8Bit(path ? path : "").split(':', Qt::SkipEmptyParts))
        if (::access((dir.toLocal8Bit() + "/" + QByteArray::fromStdString(name)).constData(), X_OK) == 0) return true;
    return false;
}

}  // namespace

void OpenWithDefault(const std::string& bytes) {
    if (!StartsAsOtherUser()) {
        QDesktopServices::openUrl(LocalFileUrl(bytes));
        return;
    }
    // The caller gets no result, so the reason for a failed start is dropped.
    std::string ignored;
    StartDetached(ForInvokingUser({"xdg-open", EncodedUrl(bytes).toStdString()}), "", ignored);
}

void ExploreFolder(const std::string& folderBytes) {
    // The folder is captured by copy because the reply can come after the caller's string is gone.
    CallFileManager("ShowFolders", {folderBytes}, [folderBytes] { OpenWithDefault(folderBytes); });
}

void ShowPropertiesOverDBus(const std::vector<std::string>& bytes, std::function<void()> fallback) {
    CallFileManager("ShowItemProperties", bytes, std::move(fallback));
}

bool OpenTerminalIn(const std::string& folderBytes, std::string& failure) {
    // This text stays when InPath turns down every candidate, since StartDetached is then never
    // reached to give a reason.
    failure = "no terminal found";
    for (const std::string& terminal : TerminalCandidates())
        if ((!StartsAsOtherUser() || InPath(terminal)) &&
            StartDetached(ForInvokingUser({terminal}), folderBytes, failure))
            return true;
    return false;
}

bool StartNewInstance(std::string& failure) { return StartDetached({ProgramPath()}, "", failure); }

}  // namespace dorvale
