/*
 * Loads the stored paths once at construction, then works on the set in memory and rewrites the
 * whole list whenever a path is really added or removed.
 */
#include "queue/PendingRecordings.h"

#include <QFile>
#include <QSaveFile>

namespace ale {

QString pendingRecordingsPath(const QString &prefsFolder) {
    return prefsFolder + QStringLiteral("/QVX ALE Harrower Recordings In Progress");
}

PendingRecordings::PendingRecordings(const QString &storePath) : storePath_(storePath) {
    QFile file(storePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // Each path ends in a NUL, so two stored paths split into three pieces, the last one empty and
    // skipped.
    for (const QByteArray &entry : bytes.split('\0'))
        if (!entry.isEmpty())
            leftByEarlierRun_.insert(QFile::decodeName(entry));
    // They stay remembered until they are finished in this run.
    paths_ = leftByEarlierRun_;
}

std::optional<QString> PendingRecordings::add(const QString &file) {
    if (paths_.contains(file))
        return std::nullopt;
    // The path stays in the set even when saving fails, so the next successful save includes it.
    paths_.insert(file);
    return save();
}

std::optional<QString> PendingRecordings::remove(const QString &file) {
    if (!paths_.remove(file))
        return std::nullopt;
    return save();
}

std::optional<QString> PendingRecordings::save() const {
    if (storePath_.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    for (const QString &path : paths_)
        bytes += QFile::encodeName(path) + '\0';
    // The old list is replaced only at commit, so a failed write leaves it intact.
    QSaveFile file(storePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace ale
