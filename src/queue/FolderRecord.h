#pragma once
// What the program knows of the watched folder, kept from run to run: each
// file there that it has handled, set aside or left alone, with what
// identifies that version of the file. Pure: no file access; the record is
// turned into bytes and back here, stored by WatchedFolderMemory.

#include "queue/RecordingOutcome.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace ale {

// What tells one version of a file from another: a copy with the same size
// and modification time (cp -p, rsync -t) still differs in its identity on
// the file system or in its change time.
struct FileVersion {
    int64_t size = 0;
    int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changedNs = 0; // status change time, nanoseconds since 1970
    bool operator==(const FileVersion &other) const = default;
    // The same file on the file system (it may have been written since).
    bool sameFileAs(const FileVersion &other) const { return device == other.device && inode == other.inode; }
};

enum class RecordState {
    LeftAlone,  // already there when watching started
    InProgress, // handed to the queue; the pipeline is not done with it
    Done,       // processed, aborted or skipped
    SetAside,   // not a recording (yet)
    Kept,       // processed but kept: cut short, or grown while processed
    KeptForLog  // processed but kept because the decode log could not be written
};

struct RecordEntry {
    RecordState state = RecordState::LeftAlone;
    FileVersion version;
    QString reason; // why it is set aside or kept
    // For a recording in progress: the recording time (seconds since
    // 1904-01-01) up to which its decodes were written to the log.
    std::optional<double> loggedUntil;
    bool operator==(const RecordEntry &other) const = default;
};

struct FolderRecord {
    QString folder;                    // absolute path of the watched folder
    QHash<QString, RecordEntry> files; // by absolute path
    // Read from the list of recordings in progress that earlier versions
    // kept: it names no other file of the folder.
    bool onlyInProgress = false;
    bool operator==(const FolderRecord &other) const = default;
};

// What becomes of a file in the folder when watching starts on a folder the
// record is of, judged by its entry (nullptr: not in the record).
enum class StartVerdict {
    New,         // arrived while the program was not running: watched and taken
    Changed,     // a new version since it was handled: watched and taken
    Interrupted, // the pipeline had not finished it: taken again at once
    LogWorks,    // kept for the log, which works now: taken again at once
    LeftAlone    // unchanged since: left alone
};
StartVerdict judgeAtStart(const RecordEntry *entry, const FileVersion &now, bool logWorks);

// Whether a file handled earlier in this run (not left alone, not in
// progress) has changed into a new version to take.
bool changedSinceHandled(const RecordEntry &entry, const FileVersion &now);

// The state and reason a recording is remembered with once the pipeline is
// done with it; a kept one keeps the time its decodes were logged up to.
RecordEntry finishedEntry(RecordEntry entry, RecordingOutcome outcome);

// What of a recording taken again (now in version `now`) is in the log
// already: the time its decodes were logged up to, while it was in progress
// or before it was kept, when it is still the same recording.
std::optional<double> loggedBefore(const RecordEntry &before, const FileVersion &now);

// The record as stored, and back. Entries that cannot be read (damaged
// bytes, a name that is not valid UTF-8) are dropped and counted in
// *dropped. A list of paths in progress as earlier versions stored it is
// read as such. Nothing when the bytes are no record at all.
QByteArray encodeFolderRecord(const FolderRecord &record);
std::optional<FolderRecord> decodeFolderRecord(const QByteArray &bytes, int *dropped = nullptr);

} // namespace ale
