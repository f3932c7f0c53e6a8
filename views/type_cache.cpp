/*
 * Answers type queries from memory and defers the slow lookups to a timer. An extension's
 * upper-case form maps to an index into FEntries, and that same index waits in FPending until a
 * tick fetches it. Each entry in turn holds an index into FIcons, which is valid only once Fetched
 * is set. Since both vectors only grow at the end, indexes stay good while references may not.
 */
#include "type_cache.h"

#include <QTimer>

#include "type_lookup.h"

namespace dorvale {

namespace {

// The generic icon is shared under a name no theme icon can have.
const QString kGenericIconKey = QStringLiteral(" generic");

}  // namespace

TFileAssociationDetails::TFileAssociationDetails(QPixmap genericIcon, QObject* parent)
    : QObject(parent), FGenericIcon(std::move(genericIcon)), timFass(new QTimer(this)) {
    timFass->setObjectName("timFass");
    timFass->setInterval(kFetchInterval);
    connect(timFass, &QTimer::timeout, this, &TFileAssociationDetails::timFassTimer);
}

void TFileAssociationDetails::AddFile(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a.tar.gz" queues ".gz"; a name without a dot queues nothing.
    if (dot >= 0) AddExtension(name.mid(dot));
}

int TFileAssociationDetails::AddExtension(const QString& extension) {
    if (extension.trimmed().isEmpty()) return -1;
    const QString key = extension.toUpper();
    const auto known = FIndexOfExtension.constFind(key);
    if (known != FIndexOfExtension.cend()) return *known;
    // The count before the push is the new entry's position.
    const int index = Count();
    FEntries.push_back({key, QString(), -1, false});
    FIndexOfExtension.insert(key, index);
    FPending.push_back(index);
    // A burst of new extensions is fetched together, one interval after the last.
    timFass->start();
    return index;
}

int TFileAssociationDetails::IndexOf(const QString& extension) const {
    return FIndexOfExtension.value(extension.toUpper(), -1);
}

std::optional<QString> TFileAssociationDetails::DescriptionOf(const QString& extension) {
    const int index = AddExtension(extension);
    // Blank and still pending both give nullopt, whereas a fetched type with an empty description
    // gives an empty string.
    if (index < 0 || !FEntries[static_cast<size_t>(index)].Fetched) return std::nullopt;
    return FEntries[static_cast<size_t>(index)].Description;
}

QPixmap TFileAssociationDetails::IconOf(const QString& extension) {
    const int index = AddExtension(extension);
    if (index < 0) return {};
    // Taken only after AddExtension, whose push_back may move the entries.
    const TEntry& entry = FEntries[static_cast<size_t>(index)];
    return entry.Fetched ? FIcons[static_cast<size_t>(entry.Icon)] : QPixmap();
}

void TFileAssociationDetails::FetchNow(const QString& extension) {
    const int index = AddExtension(extension);
    // The index stays in FPending, and the tick later skips it; no DetailsArrived is emitted here.
    if (index >= 0 && !FEntries[static_cast<size_t>(index)].Fetched) Fetch(FEntries[static_cast<size_t>(index)]);
}

void TFileAssociationDetails::timFassTimer() {
    int fetched = 0;
    while (!FPending.empty() && fetched < kFetchPerTick) {
        TEntry& entry = FEntries[static_cast<size_t>(FPending.front())];
        FPending.pop_front();
        // Entries already fetched by FetchNow do not count towards the limit: 40 unfetched ones
        // take three ticks, of 16, 16 and 8.
        if (entry.Fetched) continue;
        Fetch(entry);
        ++fetched;
    }
    // An idle timer would only repaint the views for nothing.
    if (FPending.empty()) timFass->stop();
    // Emitted after the loop, when no entry reference is in use, so a slot may add extensions.
    if (fetched > 0) emit DetailsArrived();
}

void TFileAssociationDetails::Fetch(TEntry& entry) {
    const TTypeAnswer answer = LookUpType(entry.Extension);
    entry.Description = answer.Description;
    const QIcon icon = ThemeIconOf(answer);
    entry.Icon = icon.isNull() ? SharedIcon(kGenericIconKey, QIcon(FGenericIcon)) : SharedIcon(icon.name(), icon);
    // Set last, because readers use Icon as an index as soon as this is true.
    entry.Fetched = true;
}

int TFileAssociationDetails::SharedIcon(const QString& key, const QIcon& icon) {
    const auto known = FIconOfName.constFind(key);
    if (known != FIconOfName.cend()) return *known;
    const int index = IconCount();
    // Rendered once per key; later types with that key reuse the pixmap.
    FIcons.push_back(icon.pixmap(kIconSize, kIconSize));
    FIconOfName.insert(key, index);
    return index;
}

}  // namespace dorvale
