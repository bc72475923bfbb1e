#include "queue/WatchedFolderMemory.h"

#include "core/NumberText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>

namespace ale {

namespace memorytext {
QString cannotWrite(const QString &errorText) {
    return QStringLiteral(
               "Could not note the recordings in progress, so a restart would not take them again: ") +
           errorText;
}
QString writtenAgain() {
    return QStringLiteral("The recordings in progress are noted again, so a restart takes them again.");
}
QString setAside(const QString &path, const QString &asidePath) {
    return QDir::toNativeSeparators(path) +
           QStringLiteral(" could not be read, so the recordings in progress when the program stopped "
                          "are not known; it is set aside as ") +
           QDir::toNativeSeparators(asidePath) + QLatin1Char('.');
}
QString dropped(int count, const QString &path) {
    return decimalText(count) +
           (count == 1 ? QStringLiteral(" damaged entry of ") : QStringLiteral(" damaged entries of ")) +
           QDir::toNativeSeparators(path) +
           (count == 1 ? QStringLiteral(" could not be read and is dropped.")
                       : QStringLiteral(" could not be read and are dropped."));
}
} // namespace memorytext

namespace {

int64_t nanoseconds(const timespec &t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

} // namespace

std::optional<FileVersion> fileVersionOf(const QString &path, bool withContent) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileVersion{int64_t(st.st_size),     nanoseconds(st.st_mtim),
                       uint64_t(st.st_dev),     uint64_t(st.st_ino),
                       nanoseconds(st.st_ctim), withContent ? contentHashOf(path) : std::nullopt};
}

std::optional<uint64_t> contentHashOf(const QString &path) {
    // The header of every recorder and the first samples behind it.
    constexpr qint64 kFirstBlockBytes = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray block = file.read(kFirstBlockBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const QByteArray digest = QCryptographicHash::hash(block, QCryptographicHash::Sha256);
    return qFromLittleEndian<quint64>(digest.constData());
}

QString watchedFolderMemoryPath(const QString &prefsFolder) {
    return prefsFolder + QStringLiteral("/QVX ALE Harrower Recordings In Progress");
}

std::optional<FolderIdentity> folderIdentityOf(const QString &path) {
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    const int64_t born =
        st.stx_mask & STATX_BTIME ? int64_t(st.stx_btime.tv_sec) * 1'000'000'000 + st.stx_btime.tv_nsec : 0;
    return FolderIdentity{uint64_t(st.stx_ino), born};
}

WatchedFolderMemory::WatchedFolderMemory(const QString &storePath) : storePath_(storePath) {
    QFile file(storePath);
    if (!file.exists())
        return;
    if (const std::optional<FileVersion> stored = fileVersionOf(storePath))
        earlierRunWrittenNs_ = stored->modifiedNs;
    std::optional<FolderRecord> read;
    int dropped = 0;
    if (file.open(QIODevice::ReadOnly))
        read = decodeFolderRecord(file.readAll(), &dropped);
    file.close();
    if (!read) {
        // Kept for whoever wants to look at it, out of the way of the next record.
        const QString aside = storePath + QStringLiteral(" (unreadable)");
        QFile::remove(aside);
        QFile::rename(storePath, aside);
        notices_ << memorytext::setAside(storePath, aside);
        earlierRun_ = FolderRecord{};
        earlierRunDamaged_ = true;
        return;
    }
    if (dropped > 0) {
        earlierRunDamaged_ = true;
        notices_ << memorytext::dropped(dropped, storePath);
        changed_ = true; // written back without them at the next save
    }
    earlierRun_ = std::move(*read);
}

const RecordEntry *WatchedFolderMemory::entry(const QString &path) const {
    const auto it = record_.files.constFind(path);
    return it == record_.files.cend() ? nullptr : &*it;
}

void WatchedFolderMemory::setFolder(const QString &folder, const std::optional<FolderIdentity> &identity) {
    if (record_.folder == folder && record_.identity == identity)
        return;
    record_.folder = folder;
    record_.identity = identity;
    changed_ = true;
}

void WatchedFolderMemory::set(const QString &path, const RecordEntry &entry) {
    const auto it = record_.files.find(path);
    if (it != record_.files.end() && *it == entry)
        return;
    record_.files.insert(path, entry);
    changed_ = true;
}

void WatchedFolderMemory::erase(const QString &path) {
    changed_ = record_.files.remove(path) > 0 || changed_;
}

std::optional<QString> WatchedFolderMemory::save() {
    if (!changed_ || storePath_.isEmpty())
        return std::nullopt;
    const QByteArray bytes = encodeFolderRecord(record_);
    QSaveFile file(storePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Still changed: the next save tries again.
        if (std::exchange(failing_, true))
            return std::nullopt;
        return memorytext::cannotWrite(file.errorString());
    }
    changed_ = false;
    if (std::exchange(failing_, false))
        return memorytext::writtenAgain();
    return std::nullopt;
}

} // namespace ale
