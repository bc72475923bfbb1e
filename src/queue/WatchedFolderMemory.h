#pragma once
// The record of the watched folder (FolderRecord), kept in a small file
// beside the preferences so that what a run knew of the folder outlives it:
// a run that ends in the middle (a crash, a kill, a quit while recordings
// wait) leaves the next run knowing which files it had finished, which it
// was still processing and which it had left alone, and in which version.
// Every change is written at once, in proportion to what changed: the
// entries set or dropped are appended to a second file beside the record
// (the changes), and the whole record is written again only when the
// changes have grown as large as it, or when what changed is not an entry.
// The changes name the record they follow, so that changes older than the
// record (a whole write that ended before the changes could be begun
// anew) are never read over it; and the record knows whether changes
// followed it (a mark at its end, set before the first change is appended)
// and when the last one was (its modification time), so that changes
// removed, or of another record, are damage and not "no changes".

#include "queue/FolderRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace ale {

// The version of the file at path now; nothing when it cannot be looked at.
// withContent: with the hash of its first block, which reads the file.
std::optional<FileVersion> fileVersionOf(const QString &path, bool withContent = false);
// The hash of the first `bytes` bytes of the file at path (at most
// kFirstBlockBytes; fewer when the file is shorter); nothing when they cannot be read.
std::optional<uint64_t> contentHashOf(const QString &path, int64_t bytes = kFirstBlockBytes);
// The identity of the folder at path now; nothing when it cannot be looked at.
std::optional<FolderIdentity> folderIdentityOf(const QString &path);

class WatchedFolderMemory {
public:
    // Without a file the record lives only as long as the object.
    WatchedFolderMemory() = default;
    // Reads what an earlier run left at storePath. A file that is no record
    // is set aside beside it, and what cannot be read of a record dropped;
    // takeNotices says so. Either way the earlier run's record is damaged:
    // it holds what could be read (nothing, of a folder not known, when the
    // file could not be read at all).
    explicit WatchedFolderMemory(const QString &storePath);

    // Lines for the decode area about reading the stored record, handed out once.
    QStringList takeNotices() { return std::exchange(notices_, {}); }
    // The record an earlier run left, handed out once.
    std::optional<FolderRecord> takeEarlierRun() { return std::exchange(earlierRun_, std::nullopt); }
    // Whether entries of the earlier run's record were lost, and when that
    // record was last written (nanoseconds since 1970).
    bool earlierRunDamaged() const { return earlierRunDamaged_; }
    int64_t earlierRunWrittenNs() const { return earlierRunWrittenNs_; }

    const FolderRecord &record() const { return record_; }
    const RecordEntry *entry(const QString &path) const;
    // The paths of the entries in a state, kept with the entries.
    const QSet<QString> &pathsIn(RecordState state) const;
    void setFolder(const QString &folder, const std::optional<FolderIdentity> &identity);
    // Replaces the whole record (another folder watched at the path).
    void replace(const FolderRecord &record);

    // The records of other folders watched at the same path before the one
    // there now (the real folder while a stand-in stands in its place, a
    // disk not mounted yet, and the stand-ins while it is back): kept beside
    // the record, in a file of their own, the newest kOtherFoldersKept, until
    // another path is watched.
    static constexpr qsizetype kOtherFoldersKept = 8;
    // Keeps record among them, in place of an older one of the same folder.
    void keepOtherFolder(const FolderRecord &record);
    // The record of the folder at `folder` with that identity, taken out of
    // them; nothing when none is of it.
    std::optional<FolderRecord> takeOtherFolder(const QString &folder, const FolderIdentity &identity);
    // Forgets those of folders at any other path.
    void forgetOtherFoldersNotAt(const QString &folder);
    const QList<FolderRecord> &otherFolders() const { return otherFolders_; }
    void set(const QString &path, const RecordEntry &entry);
    void erase(const QString &path);

    // Writes the record when it changed. Returns a line when writing fails
    // after it worked (or at the first failure), and when it works again
    // after it failed: a file that cannot be written is said once.
    std::optional<QString> save();

    // A start reads a record of this size in about half a second (recordbench:
    // 10 MB, 100,000 files, in 0.35 s; 21 MB in 0.48 s), and some 150,000
    // files of a folder fit, far more than any real folder holds. A larger
    // record is stored in part (partOfRecord), with a line saying what is
    // not kept; a larger stored file is not read, so that reading never
    // holds up the start.
    static constexpr qint64 kMaxStoredBytes = 16 * 1024 * 1024;
    // The changes may grow to this size or the record's, whichever is larger.
    static constexpr qint64 kMinChangesBytes = 64 * 1024;

private:
    // Writes the whole record, and the changes anew; false when the record
    // could not be written, with the error.
    bool writeWhole(QString *error);
    // Appends the changed entries; false when they could not be, with the error.
    bool appendChanges(const QByteArray &changes, QString *error);
    // Marks the record as followed by changes; false when it could not be, with the error.
    bool markChangesFollow(QString *error);
    QByteArray changesOfEntries() const;
    // Applies the stored changes that follow recordBytes to record; false
    // when there are none.
    bool readChanges(const QByteArray &recordBytes, FolderRecord &record, int *dropped);
    QString changesPath() const;
    QString otherFoldersPath() const;
    void saveOtherFolders();

    QString storePath_;
    FolderRecord record_;
    QHash<int, QSet<QString>> byState_; // by state
    std::optional<FolderRecord> earlierRun_;
    QList<FolderRecord> otherFolders_; // the newest first
    bool earlierRunDamaged_ = false;
    int64_t earlierRunWrittenNs_ = 0;
    QStringList notices_;
    // Entries set or dropped since the last save, and whether anything else
    // changed, which only a whole write stores.
    QSet<QString> changedPaths_;
    bool wholeChanged_ = false;
    qint64 wholeBytes_ = 0;      // the size of the record as last written whole
    qint64 changesBytes_ = -1;   // the size of the changes; -1: none follow the record yet
    bool changesMarked_ = false; // the record as last written whole says that changes follow it
    bool failing_ = false;
    bool inPart_ = false;               // the record is stored in part
    std::optional<QString> inPartLine_; // said at the next save
};

// The file beside the preferences that holds the record.
QString watchedFolderMemoryPath(const QString &prefsFolder);

namespace memorytext {
QString cannotWrite(const QString &errorText);
// Why a record larger than a start reads is not written.
QString recordTooLarge();
// What a record stored in part does not keep.
QString keptInPart(const QString &folder, qsizetype notKept);
QString writtenAgain();
QString setAside(const QString &path, const QString &asidePath);
QString dropped(int count, const QString &path);
QString tooLarge(const QString &path, const QString &asidePath);
QString changesLost(const QString &path);
} // namespace memorytext

} // namespace ale
