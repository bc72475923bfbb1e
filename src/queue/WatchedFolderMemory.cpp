#include "queue/WatchedFolderMemory.h"

#include "core/NumberText.h"
#include "core/TextFiles.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
namespace {
// "it is larger than 4 MB"
QString largerThanStored() {
    TextFileContent refused;
    refused.status = TextFileStatus::TooLarge;
    return textFileRefusalText(refused, TextFileLimits{WatchedFolderMemory::kMaxStoredBytes});
}
} // namespace
QString recordTooLarge() {
    return QStringLiteral("the record of the folder's files is too large to be read at a start (") +
           largerThanStored() + QLatin1Char(')');
}
QString keptInPart(const QString &folder, qsizetype notKept) {
    return QStringLiteral("The record of ") + QDir::toNativeSeparators(folder) +
           QStringLiteral(" has grown larger than a start reads (") + largerThanStored() +
           QStringLiteral("), so it keeps the recordings waiting, in progress and kept, and as many of the "
                          "files left alone as fit: ") +
           decimalText(notKept) +
           QStringLiteral(
               " files processed, set aside or left alone are not noted, and after a restart those "
               "written before the record are left alone.");
}
QString tooLarge(const QString &path, const QString &asidePath) {
    return QDir::toNativeSeparators(path) + QStringLiteral(" is not read: ") + largerThanStored() +
           QStringLiteral(", more than the record of any folder, so the recordings in progress when the "
                          "program stopped are not known; it is set aside as ") +
           QDir::toNativeSeparators(asidePath) + QLatin1Char('.');
}
QString changesLost(const QString &path) {
    return QDir::toNativeSeparators(path) +
           QStringLiteral(" could not be read (it is missing, or it belongs to another record), so what "
                          "changed in the record of the watched folder since it was last written whole is "
                          "not known.");
}
} // namespace memorytext

namespace {

// The last line of a stored record: whether changes were appended after it.
// Both of one length, so that marking it changes neither its size nor its place.
const QByteArray kNoChangesYet = QByteArrayLiteral("\nchanges: none\n");
const QByteArray kChangesFollow = QByteArrayLiteral("\nchanges: some\n");

// Whether the stored bytes say that changes follow them; the mark is taken off.
// A record without the mark (of an earlier version, or cut short) says not.
bool takeChangesMark(QByteArray &bytes) {
    const bool follow = bytes.endsWith(kChangesFollow);
    if (follow || bytes.endsWith(kNoChangesYet))
        bytes.chop(kChangesFollow.size());
    return follow;
}

const QByteArray kChangesMagic = QByteArrayLiteral("ALE Harrower folder record changes 1\n");

// What the changes begin with: they follow the record with these bytes.
QByteArray changesHeader(const QByteArray &recordBytes) {
    return kChangesMagic + QCryptographicHash::hash(recordBytes, QCryptographicHash::Sha256).toHex() + '\n';
}

// One change: 'S' and an entry set (as a record of that entry alone), or
// 'E' and the path of an entry dropped; each as its kind, the length of
// what follows in decimal digits, a colon, and that many bytes.
QByteArray changeFrame(char kind, const QByteArray &payload) {
    return kind + QByteArray::number(payload.size()) + ':' + payload;
}

// The stored bytes at path, at most kMaxStoredBytes; nothing when there are more.
std::optional<QByteArray> readStored(QFile &file) {
    if (file.size() > WatchedFolderMemory::kMaxStoredBytes)
        return std::nullopt;
    QByteArray bytes = file.read(WatchedFolderMemory::kMaxStoredBytes + 1);
    if (bytes.size() > WatchedFolderMemory::kMaxStoredBytes)
        return std::nullopt;
    return bytes;
}

int64_t nanoseconds(const timespec &t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

} // namespace

std::optional<FileVersion> fileVersionOf(const QString &path, bool withContent) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileVersion{int64_t(st.st_size), nanoseconds(st.st_mtim), uint64_t(st.st_ino),
                       withContent ? contentHashOf(path) : std::nullopt};
}

std::optional<uint64_t> contentHashOf(const QString &path, int64_t bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray block = file.read(std::clamp<int64_t>(bytes, 0, kFirstBlockBytes));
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
    QFile others(otherFoldersPath());
    if (others.open(QIODevice::ReadOnly))
        if (const std::optional<QByteArray> bytes = readStored(others))
            otherFolders_ = decodeOtherFolders(*bytes); // what cannot be read of them is lost
    QFile file(storePath);
    if (!file.exists())
        return;
    if (const std::optional<FileVersion> stored = fileVersionOf(storePath))
        earlierRunWrittenNs_ = stored->modifiedNs;
    std::optional<FolderRecord> read;
    int dropped = 0;
    std::optional<QByteArray> bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = readStored(file);
    const bool tooLarge = file.isOpen() && !bytes;
    const bool changesFollow = bytes && takeChangesMark(*bytes);
    // An empty file is no record: every record holds at least its folder.
    if (bytes && !bytes->isEmpty())
        read = decodeFolderRecord(*bytes, &dropped);
    file.close();
    if (!read) {
        // Kept for whoever wants to look at it, out of the way of the next record.
        const QString aside =
            storePath + (tooLarge ? QStringLiteral(" (too large)") : QStringLiteral(" (unreadable)"));
        QFile::remove(aside);
        QFile::rename(storePath, aside);
        notices_ << (tooLarge ? memorytext::tooLarge(storePath, aside)
                              : memorytext::setAside(storePath, aside));
        earlierRun_ = FolderRecord{};
        earlierRunDamaged_ = true;
        return;
    }
    // What the changes add is as recent as their last write.
    if (readChanges(*bytes, *read, &dropped)) {
        if (const std::optional<FileVersion> changes = fileVersionOf(changesPath()))
            earlierRunWrittenNs_ = std::max(earlierRunWrittenNs_, changes->modifiedNs);
    } else if (changesFollow) {
        // Lost: the record's time is that of the last change all the same.
        earlierRunDamaged_ = true;
        notices_ << memorytext::changesLost(changesPath());
    }
    if (dropped > 0) {
        earlierRunDamaged_ = true;
        notices_ << memorytext::dropped(dropped, storePath);
        wholeChanged_ = true; // written back without them at the next save
    }
    earlierRun_ = std::move(*read);
}

QString WatchedFolderMemory::changesPath() const { return storePath_ + QStringLiteral(" (changes)"); }

QString WatchedFolderMemory::otherFoldersPath() const {
    return storePath_ + QStringLiteral(" (folder before)");
}

void WatchedFolderMemory::keepOtherFolder(const FolderRecord &record) {
    otherFolders_.removeIf([&record](const FolderRecord &kept) {
        return kept.folder == record.folder && record.identity && sameFolder(kept.identity, *record.identity);
    });
    otherFolders_.prepend(record);
    if (otherFolders_.size() > kOtherFoldersKept)
        otherFolders_.resize(kOtherFoldersKept);
    saveOtherFolders();
}

std::optional<FolderRecord> WatchedFolderMemory::takeOtherFolder(const QString &folder,
                                                                 const FolderIdentity &identity) {
    for (qsizetype i = 0; i < otherFolders_.size(); ++i) {
        const FolderRecord &kept = otherFolders_[i];
        // One that does not know its identity could be of any folder there.
        if (kept.folder == folder && kept.identity && sameFolder(kept.identity, identity)) {
            FolderRecord found = otherFolders_.takeAt(i);
            saveOtherFolders();
            return found;
        }
    }
    return std::nullopt;
}

void WatchedFolderMemory::forgetOtherFoldersNotAt(const QString &folder) {
    if (otherFolders_.removeIf([&folder](const FolderRecord &kept) { return kept.folder != folder; }) > 0)
        saveOtherFolders();
}

void WatchedFolderMemory::saveOtherFolders() {
    if (storePath_.isEmpty())
        return;
    if (otherFolders_.isEmpty()) {
        QFile::remove(otherFoldersPath());
        return;
    }
    // Written whole at once: it changes only when another folder takes the path.
    QByteArray bytes = encodeOtherFolders(otherFolders_);
    // The oldest give way when they would not be read again.
    while (bytes.size() > kMaxStoredBytes && otherFolders_.size() > 1) {
        otherFolders_.removeLast();
        bytes = encodeOtherFolders(otherFolders_);
    }
    QSaveFile file(otherFoldersPath());
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

void WatchedFolderMemory::replace(const FolderRecord &record) {
    record_ = record;
    byState_.clear();
    for (auto it = record_.files.cbegin(); it != record_.files.cend(); ++it)
        byState_[int(it->state)].insert(it.key());
    changedPaths_.clear();
    wholeChanged_ = true;
}

namespace {

// Applies the change at `at` to record; where the next one begins, or
// nothing when no change can be read there.
std::optional<qsizetype> applyChange(const QByteArray &bytes, qsizetype at, FolderRecord &record) {
    const char kind = bytes.at(at);
    // The length before the colon has a few digits: a longer search would
    // make a stretch of damage cost the square of its size.
    const qsizetype found =
        QByteArrayView(bytes).sliced(at + 1, std::min<qsizetype>(12, bytes.size() - at - 1)).indexOf(':');
    const qsizetype colon = found < 0 ? -1 : at + 1 + found;
    if ((kind != 'S' && kind != 'E') || colon <= at + 1)
        return std::nullopt;
    bool ok = false;
    const qsizetype length = bytes.mid(at + 1, colon - at - 1).toLongLong(&ok);
    if (!ok || length < 0 || length > bytes.size() - colon - 1)
        return std::nullopt;
    const QByteArray payload = bytes.mid(colon + 1, length);
    if (kind == 'S') {
        int damaged = 0;
        const std::optional<FolderRecord> one = decodeFolderRecord(payload, &damaged);
        // A bare list of paths (the oldest record's form) is no change.
        if (!one || one->onlyInProgress || damaged != 0 || one->files.size() != 1)
            return std::nullopt;
        record.files.insert(one->files.cbegin().key(), one->files.cbegin().value());
    } else {
        const QString path = QFile::decodeName(payload);
        if (QFile::encodeName(path) != payload)
            return std::nullopt;
        record.files.remove(path);
    }
    return colon + 1 + length;
}

} // namespace

bool WatchedFolderMemory::readChanges(const QByteArray &recordBytes, FolderRecord &record, int *dropped) {
    QFile file(changesPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<QByteArray> bytes = readStored(file);
    const QByteArray header = changesHeader(recordBytes);
    if (!bytes || !bytes->startsWith(header))
        return false; // changes of an earlier record, or none that can be read: the record holds them all
    // Damage is passed over a byte at a time until changes can be read
    // again, and counted once.
    bool inDamage = false;
    for (qsizetype at = header.size(); at < bytes->size();) {
        if (const std::optional<qsizetype> next = applyChange(*bytes, at, record)) {
            inDamage = false;
            at = *next;
            continue;
        }
        *dropped += inDamage ? 0 : 1;
        inDamage = true;
        ++at;
    }
    return true;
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
    wholeChanged_ = true;
}

const QSet<QString> &WatchedFolderMemory::pathsIn(RecordState state) const {
    static const QSet<QString> none;
    const auto it = byState_.constFind(int(state));
    return it == byState_.cend() ? none : *it;
}

void WatchedFolderMemory::set(const QString &path, const RecordEntry &entry) {
    const auto it = record_.files.find(path);
    if (it != record_.files.end()) {
        if (*it == entry)
            return;
        if (it->state != entry.state) {
            byState_[int(it->state)].remove(path);
            byState_[int(entry.state)].insert(path);
        }
        *it = entry;
    } else {
        record_.files.insert(path, entry);
        byState_[int(entry.state)].insert(path);
    }
    changedPaths_.insert(path);
}

void WatchedFolderMemory::erase(const QString &path) {
    const auto it = record_.files.find(path);
    if (it == record_.files.end())
        return;
    byState_[int(it->state)].remove(path);
    record_.files.erase(it);
    changedPaths_.insert(path);
}

QByteArray WatchedFolderMemory::changesOfEntries() const {
    QByteArray changes;
    for (const QString &path : changedPaths_) {
        const auto it = record_.files.constFind(path);
        if (it == record_.files.cend()) {
            changes += changeFrame('E', QFile::encodeName(path));
            continue;
        }
        FolderRecord one;
        one.folder = record_.folder;
        one.files.insert(path, *it);
        changes += changeFrame('S', encodeFolderRecord(one));
    }
    return changes;
}

bool WatchedFolderMemory::writeWhole(QString *error) {
    const qint64 room = kMaxStoredBytes - kNoChangesYet.size();
    QByteArray bytes;
    if (storedBytesAtLeast(record_) <= room)
        bytes = encodeFolderRecord(record_);
    const bool whole = !bytes.isEmpty() && bytes.size() <= room;
    std::optional<FolderRecord> part;
    if (!whole) {
        part = partOfRecord(record_, room);
        bytes = part ? encodeFolderRecord(*part) : QByteArray();
        if (part && !inPart_)
            inPartLine_ = memorytext::keptInPart(record_.folder, record_.files.size() - part->files.size());
    }
    inPart_ = !whole;
    if (!whole && !part) {
        // No start would read it. No record is safer than an older one that
        // no longer says what this run did: a start without one leaves every
        // file alone.
        *error = memorytext::recordTooLarge();
        QFile::remove(storePath_);
        QFile::remove(changesPath());
        changesBytes_ = -1;
        return false;
    }
    QSaveFile file(storePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        file.write(kNoChangesYet) != kNoChangesYet.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    wholeBytes_ = bytes.size();
    changesMarked_ = false;
    // Until the changes begin anew, they are of the record before and never read.
    const QByteArray header = changesHeader(bytes);
    QSaveFile changes(changesPath());
    const bool begun =
        changes.open(QIODevice::WriteOnly) && changes.write(header) == header.size() && changes.commit();
    changesBytes_ = begun ? header.size() : -1;
    return true;
}

bool WatchedFolderMemory::markChangesFollow(QString *error) {
    if (changesMarked_)
        return true;
    QFile record(storePath_);
    if (!record.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) ||
        !record.seek(record.size() - kChangesFollow.size()) ||
        record.write(kChangesFollow) != kChangesFollow.size() || !record.flush() ||
        ::fdatasync(record.handle()) != 0) {
        *error = record.errorString();
        return false;
    }
    changesMarked_ = true;
    return true;
}

bool WatchedFolderMemory::appendChanges(const QByteArray &changes, QString *error) {
    // The mark comes first: changes the record does not know of could be lost unseen.
    if (!markChangesFollow(error)) {
        changesBytes_ = -1; // the next save writes whole
        return false;
    }
    QFile file(changesPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly) ||
        file.write(changes) != changes.size() || !file.flush() || ::fdatasync(file.handle()) != 0) {
        *error = file.errorString();
        changesBytes_ = -1; // what part of them reached the file is not known: the next save writes whole
        return false;
    }
    changesBytes_ += changes.size();
    // The record's time is that of its last change.
    ::utimensat(AT_FDCWD, QFile::encodeName(storePath_).constData(), nullptr, 0);
    return true;
}

std::optional<QString> WatchedFolderMemory::save() {
    if ((!wholeChanged_ && changedPaths_.isEmpty()) || storePath_.isEmpty())
        return std::nullopt;
    QString error;
    bool written = false;
    const QByteArray changes = wholeChanged_ || changesBytes_ < 0 ? QByteArray() : changesOfEntries();
    // Changes appended to a file made anew would lack the header that ties
    // them to the record, and never be read: without the file, write whole.
    if (!changes.isEmpty() && changesBytes_ + changes.size() <= std::max(wholeBytes_, kMinChangesBytes) &&
        QFileInfo::exists(changesPath()))
        written = appendChanges(changes, &error);
    else
        written = writeWhole(&error);
    if (!written) {
        // Still changed: the next save tries again.
        if (std::exchange(failing_, true))
            return std::nullopt;
        return memorytext::cannotWrite(error);
    }
    changedPaths_.clear();
    wholeChanged_ = false;
    if (std::exchange(failing_, false))
        return memorytext::writtenAgain();
    return std::exchange(inPartLine_, std::nullopt);
}

} // namespace ale
