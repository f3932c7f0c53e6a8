#include "type_lookup.h"

#include <QMimeDatabase>

namespace dorvale {

namespace {

QString Cut(QString text, int limit) {
    if (text.size() <= limit) return text;
    // Never leave half of a surrogate pair at the end.
    const int end = text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    text.truncate(end);
    return text;
}

}  // namespace

TTypeAnswer LookUpType(const QString& extension) {
    // Keys are upper case, but some globs are case-sensitive ("*.C" is C++, "*.c" is C); the
    // statistics count extensions in lower case, so that is the form asked for.
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile("*" + extension.toLower(), QMimeDatabase::MatchExtension);
    return {Cut(type.comment(), kMaxTypeDescription), type.iconName(), type.genericIconName()};
}

QIcon ThemeIconOf(const TTypeAnswer& answer) {
    for (const QString& name : {answer.IconName, answer.GenericIconName}) {
        if (name.isEmpty()) continue;
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) return icon;
    }
    return {};
}

}  // namespace dorvale
