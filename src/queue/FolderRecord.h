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

// How much of a file's beginning the record hashes: the header of every
// recorder and the first samples behind it.
inline constexpr int64_t kFirstBlockBytes = 64 * 1024;

// The hash of the first `bytes` bytes of a file now (at most
// kFirstBlockBytes); nothing when they cannot be read.
using ContentNow = std::function<std::optional<uint64_t>(int64_t bytes)>;

// How a file now stands to a version recorded of it.
enum class Continuity {
    Same,  // the same content: same size, and the same cheap signs or the same first block
    Grown, // the same beginning, written further: the recording it was
    Other  // other content: shorter, or another beginning
};
// Where the cheap signs (size, modification time, inode) cannot tell, the
// hash of the recorded version's first block decides, read again over as
// many bytes as it covered. An entry of an older record without a hash is
// told by its size and inode alone.
Continuity continuityOf(const FileVersion &recorded, const FileVersion &now, const ContentNow &contentNow);

enum class RecordState {
    LeftAlone,  // already there when watching started
    InProgress, // handed to the queue; the pipeline is not done with it
    Done,       // processed, aborted or skipped
    SetAside,   // not a recording (yet)
    Kept,       // processed but kept: cut short, or grown while processed
    KeptForLog, // processed but kept because the decode log could not be written
    Gone,       // a headerless recording processed and deleted: kept for where its data ended
    Seen        // new or a new version, not handed over yet: watched, or waiting to be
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
    // Whether it holds what a recording's progress needs (the log time or
    // the feed end): an entry waiting that carries nothing says no more than none.
    bool carriesProgress() const { return loggedUntil || fedUntil; }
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

// What of a record too large to be stored whole is kept, in at most
// `roomBytes` bytes as encodeFolderRecord writes it: first what guards a
// file or a recording's progress (waiting, in progress, kept, and where the
// data of a headerless recording processed and deleted ended), then as many
// files left alone as fit; marked as partial. Nothing when even the first
// do not fit.
std::optional<FolderRecord> partOfRecord(const FolderRecord &record, qint64 roomBytes);
// Fewer bytes than the stored record takes, found without encoding it.
qint64 storedBytesAtLeast(const FolderRecord &record);

// The cheap signs of a version found to hold the same content, so that its
// bytes are not read again at every look: nothing when they need no change.
std::optional<FileVersion> refreshedVersion(const FileVersion &recorded, const FileVersion &now);

// Whether the judgement is made when watching starts on a folder an earlier
// run recorded, or while this run watches it.
enum class JudgedAt { Start, Run };

// What a file in the watched folder is. The one decision of whether a file
// is taken, made from its entry in the record (nullptr: none) and its
// content, at a start and in a run alike.
enum class FileVerdict {
    New,        // no entry, or a headerless recording's rest after its deletion: watched and taken
    Waiting,    // new or a new version, not handed over yet: watched and taken in turn
    Continued,  // a recording handled before, written further since: taken again as itself
    Changed,    // other content under a handled name: taken as a new recording
    Unfinished, // handed over in an earlier run and unchanged: taken again at once
    Pending,    // handed over in this run: the pipeline has it
    KeptForLog, // kept because the decode log could not be written: taken again once it can
    Unchanged,  // processed, set aside or kept, and unchanged: not taken
    LeftAlone   // there when the folder was first watched: never taken, whatever becomes of it
};
// How a file looks now, read only as far as its entry leaves the verdict to it.
struct FileLook {
    std::function<FileVersion()> version;
    ContentNow content;
};
FileVerdict judgeFile(const RecordEntry *entry, const FileLook &now, JudgedAt at);
// Whether a file of that verdict is to be watched and taken in turn.
bool isTakenInTurn(FileVerdict verdict);

// The entry of a file to be watched and taken in turn: what it carries of
// the entry before (where a headerless recording's data ended; for the
// recording it was, the time its decodes were logged up to and the version
// that time is of).
RecordEntry seenEntry(const RecordEntry *before, FileVerdict verdict, const FileVersion &now);

// The headerless recordings remembered as gone beyond the newest `limit`
// (by where their data ended), to be forgotten: a name they leave is new
// all the same.
QStringList goneBeyond(const QHash<QString, RecordEntry> &files, qsizetype limit);

// The state and reason a recording is remembered with once the pipeline is
// done with it; a kept one keeps the time its decodes were logged up to.
// stillThere: the file was not deleted.
RecordEntry finishedEntry(RecordEntry entry, RecordingOutcome outcome, bool stillThere);

// What of a recording handed over again (now in version `now`) is in the
// log already: the time its decodes were logged up to, when it is still the
// recording those decodes are of (continuityOf: the same or grown).
std::optional<double> loggedBefore(const RecordEntry &before, const FileVersion &now,
                                   const ContentNow &contentNow);

// The record as stored, and back. Entries that cannot be read (damaged
// bytes, a name that is not valid UTF-8) are dropped and counted in
// *dropped. A list of paths in progress as earlier versions stored it is
// read as such. Nothing when the bytes are no record at all.
QByteArray encodeFolderRecord(const FolderRecord &record);
std::optional<FolderRecord> decodeFolderRecord(const QByteArray &bytes, int *dropped = nullptr);

// Records of several folders as stored together, and back; what cannot be
// read is left out. A single record (as earlier versions kept the folder
// before) reads as a list of one.
QByteArray encodeOtherFolders(const QList<FolderRecord> &records);
QList<FolderRecord> decodeOtherFolders(const QByteArray &bytes);

} // namespace ale
