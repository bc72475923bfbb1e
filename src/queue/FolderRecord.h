#pragma once
// What the program knows of the watched folder, kept from run to run: each
// file there that it has handled, set aside or left alone, with what
// identifies that version of the file. Pure: no file access; the record is
// turned into bytes and back here, stored by WatchedFolderMemory.

#include "queue/RecordingOutcome.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace ale {

// What the record knows of one version of a file. Its content tells one
// version from another: the size, and where the cheap signs (modification
// time, inode) disagree, a hash of its first block. Status, owner,
// permissions, links and the device number never make a new version and
// are not kept.
struct FileVersion {
    int64_t size = 0;
    int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    uint64_t inode = 0;
    // Hash of the file's first block (header and first samples), when taken.
    std::optional<uint64_t> content;
    bool operator==(const FileVersion &other) const = default;
    // An entry from before versions were kept has none.
    bool known() const { return *this != FileVersion{}; }
};

// The hash of a file's first block now; nothing when it cannot be read.
using ContentNow = std::function<std::optional<uint64_t>()>;

// Whether the file now holds other content than the version recorded: its
// size differs, or its cheap signs differ and so does the hash of its first
// block. Without a recorded hash (an entry of an older record) only the size
// can tell.
bool contentChanged(const FileVersion &recorded, const FileVersion &now, const ContentNow &contentNow);

enum class RecordState {
    LeftAlone,  // already there when watching started
    InProgress, // handed to the queue; the pipeline is not done with it
    Done,       // processed, aborted or skipped
    SetAside,   // not a recording (yet)
    Kept,       // processed but kept: cut short, or grown while processed
    KeptForLog, // processed but kept because the decode log could not be written
    Gone        // a headerless recording processed and deleted: kept for where its data ended
};

struct RecordEntry {
    RecordState state = RecordState::LeftAlone;
    FileVersion version;
    QString reason; // why it is set aside or kept
    // For a recording in progress: the recording time (seconds since
    // 1904-01-01) up to which its decodes were written to the log.
    std::optional<double> loggedUntil;
    // For a headerless recording processed to its end and deleted: where its
    // data ended (Unix seconds), so that a rest written later under its name
    // is dated after it.
    std::optional<double> fedUntil;
    // For a file seen to leave the folder: when (nanoseconds since 1970).
    // Its entry is kept, so that the file, when it comes back, is judged as
    // the file it was.
    std::optional<int64_t> awaySinceNs;
    bool operator==(const RecordEntry &other) const = default;
};

// What tells the watched folder itself from another one made or mounted at
// its path: its inode and its birth time (0 where the file system keeps
// none). Both survive a remount and a new device number; a folder removed
// and made again, another disk or a restored copy has another birth time.
struct FolderIdentity {
    uint64_t inode = 0;
    int64_t bornNs = 0;
    bool operator==(const FolderIdentity &other) const = default;
};

// Whether the folder now is the one the record was made of. A record that
// does not know its folder's identity (written by an earlier version) is
// taken at its word, as it was then.
bool sameFolder(const std::optional<FolderIdentity> &recorded, const FolderIdentity &now);

struct FolderRecord {
    QString folder; // absolute path of the watched folder
    std::optional<FolderIdentity> identity;
    QHash<QString, RecordEntry> files; // by absolute path
    // Read from the list of recordings in progress that earlier versions
    // kept: it names no other file of the folder.
    bool onlyInProgress = false;
    // Kept in part (see partOfRecord): files not in it are judged by when
    // they were written, as after a damaged record.
    bool partial = false;
    bool operator==(const FolderRecord &other) const = default;
};

// What of a record too large to be stored whole is kept: the entries of
// recordings in progress and kept ones, and where the data of headerless
// recordings processed and deleted ended; marked as partial.
FolderRecord partOfRecord(const FolderRecord &record);
// Fewer bytes than the stored record takes, found without encoding it.
qint64 storedBytesAtLeast(const FolderRecord &record);

// The cheap signs of a version found to hold the same content, so that its
// bytes are not read again at every look: nothing when they need no change.
std::optional<FileVersion> refreshedVersion(const FileVersion &recorded, const FileVersion &now);

// Whether a file in this state is taken again when its content changes:
// every one but a file left alone.
bool takenWhenChanged(RecordState state);

// Whether a file the record has an entry of is a new version to take: one
// handled (processed, kept, set aside, or in progress when the program
// stopped) whose content changed. A file left alone is never taken. The one
// rule, in a run and across a restart alike.
bool isNewVersion(const RecordEntry &entry, const FileVersion &now, const ContentNow &contentNow);

// What becomes of a file in the folder when watching starts on a folder the
// record is of, judged by its entry (nullptr: not in the record).
enum class StartVerdict {
    New,         // arrived while the program was not running: watched and taken
    Changed,     // a new version since it was handled: watched and taken
    Interrupted, // the pipeline had not finished it: taken again at once
    LogWorks,    // kept for the log, which works now: taken again at once
    Unchanged    // unchanged since: left alone, or kept until it changes
};
StartVerdict judgeAtStart(const RecordEntry *entry, const FileVersion &now, const ContentNow &contentNow,
                          bool logWorks);

// The headerless recordings remembered as gone beyond the newest `limit`
// (by where their data ended), to be forgotten.
QStringList goneBeyond(const QHash<QString, RecordEntry> &files, qsizetype limit);
// The files remembered as away beyond the newest `limit` (by when they
// left), to be forgotten.
QStringList awayBeyond(const QHash<QString, RecordEntry> &files, qsizetype limit);

// The state and reason a recording is remembered with once the pipeline is
// done with it; a kept one keeps the time its decodes were logged up to.
// stillThere: the file was not deleted.
RecordEntry finishedEntry(RecordEntry entry, RecordingOutcome outcome, bool stillThere);

// What of a recording taken again (now in version `now`) is in the log
// already: the time its decodes were logged up to, while it was in progress
// or before it was kept, when it is still the same recording (the same file
// or the same first block, at least as long).
std::optional<double> loggedBefore(const RecordEntry &before, const FileVersion &now);

// The record as stored, and back. Entries that cannot be read (damaged
// bytes, a name that is not valid UTF-8) are dropped and counted in
// *dropped. A list of paths in progress as earlier versions stored it is
// read as such. Nothing when the bytes are no record at all.
QByteArray encodeFolderRecord(const FolderRecord &record);
std::optional<FolderRecord> decodeFolderRecord(const QByteArray &bytes, int *dropped = nullptr);

} // namespace ale
