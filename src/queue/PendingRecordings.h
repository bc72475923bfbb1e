#pragma once
// The recordings taken from the watched folder that the processing pipeline
// has not finished yet (processed, or kept with its reason said), kept in a
// small file of their own so that a run that ends in the middle (a crash, a
// kill, a quit while recordings wait) leaves them known to the next run.
// Paths are stored as the bytes the file system knows them by, each ended
// by a NUL byte, so any name survives the round trip.

#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace ale {

class PendingRecordings {
public:
    // Without a file the list lives only as long as the object.
    PendingRecordings() = default;
    // Reads what an earlier run left at storePath (nothing when missing or unreadable).
    explicit PendingRecordings(const QString &storePath);

    bool contains(const QString &file) const { return paths_.contains(file); }
    // Each change is written at once; the error text when the file could not be written.
    std::optional<QString> add(const QString &file);
    std::optional<QString> remove(const QString &file);

    // The paths an earlier run left unfinished, handed out once.
    QSet<QString> takeLeftByEarlierRun() { return std::exchange(leftByEarlierRun_, {}); }

private:
    std::optional<QString> save() const;

    QString storePath_;
    QSet<QString> paths_;
    QSet<QString> leftByEarlierRun_;
};

// The file beside the preferences that holds the list.
QString pendingRecordingsPath(const QString &prefsFolder);

} // namespace ale
