// TFileAssociationDetails: the cache of type descriptions and small icons per extension,
// shared by the folder tree, the file list and the file-types table. Views ask without
// waiting; an extension met for the first time is queued and fetched a few at a time on the
// timer timFass, and DetailsArrived tells the views to repaint.
//
// Call order: create with the window -> views ask (DescriptionOf/IconOf queue new keys) ->
// timFass fetches -> DetailsArrived. Entries are never removed; icons are shared by icon
// name. Threading: UI thread only (the theme's icons need the GUI application).
#pragma once
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <deque>
#include <optional>
#include <vector>

class QTimer;

namespace dorvale {

class TFileAssociationDetails : public QObject {
    Q_OBJECT
public:
    static constexpr int kFetchInterval = 25;  // ms
    static constexpr int kFetchPerTick = 16;
    static constexpr int kIconSize = 16;

    // genericIcon stands in for types whose icons the theme lacks.
    explicit TFileAssociationDetails(QPixmap genericIcon, QObject* parent = nullptr);

    // Queues the extension of a file name (from its last dot, dot included).
    void AddFile(const QString& name);
    // Queues an extension unless it is blank or known; returns its index, or -1 when blank.
    int AddExtension(const QString& extension);
    int IndexOf(const QString& extension) const;
    int Count() const { return static_cast<int>(FEntries.size()); }
    int PendingCount() const { return static_cast<int>(FPending.size()); }
    // Distinct icons held; types with the same icon name share one.
    int IconCount() const { return static_cast<int>(FIcons.size()); }

    // The answer once fetched; a missing extension is queued. Nothing for a blank one.
    std::optional<QString> DescriptionOf(const QString& extension);
    // Null until fetched; a missing extension is queued.
    QPixmap IconOf(const QString& extension);
    // Fetches one extension at once (sorting by description needs every text).
    void FetchNow(const QString& extension);

    QTimer* Timer() const { return timFass; }
    // One tick: fetch a few pending entries; with nothing left the timer stops.
    void timFassTimer();

signals:
    void DetailsArrived();

private:
    struct TEntry {
        QString Extension;
        QString Description;
        int Icon = -1;
        bool Fetched = false;
    };
    void Fetch(TEntry& entry);
    int SharedIcon(const QString& key, const QIcon& icon);

    QPixmap FGenericIcon;
    std::vector<TEntry> FEntries;
    QHash<QString, int> FIndexOfExtension;
    std::deque<int> FPending;
    std::vector<QPixmap> FIcons;
    QHash<QString, int> FIconOfName;
    QTimer* timFass = nullptr;
};

}  // namespace dorvale
