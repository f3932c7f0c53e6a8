// The folder the window's file dialogs open in: the one the user last chose something in,
// else the home folder (never the process's working folder). UI thread.
#pragma once
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace dorvale {

class TDialogFolder {
public:
    QString Start() const { return FLast.isEmpty() ? QDir::homePath() : FLast; }
    // A chosen folder is remembered itself, a chosen file by its folder.
    void Remember(const QString& chosen) {
        if (chosen.isEmpty()) return;
        const QFileInfo info(chosen);
        FLast = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    }

private:
    QString FLast;
};

}  // namespace dorvale
