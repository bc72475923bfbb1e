#pragma once
// The directory watcher: feeds the recording queue with the recordings that a
// receiver program writes into a folder while the program runs.
//
// Switching watching on takes a snapshot of the names already in the folder;
// those entries are never queued. From then on every tick of the main
// window's CheckForNewFIleTimer either looks for files to take (below) and
// watches the next in turn, or follows the one file being watched: once its
// length has not grown for App.prefsFileWaitTime seconds (counted as timer
// period x ticks) and it opens, it goes to the queue. One file at a time,
// in the order they finished; progress is reported in the
// CheckingForNewFilesLabel status line.
//
// Watching is off whenever a watcher is made, so at every start.
//
// Besides what the watcher's rules say, an entry that is not a file (a
// sub-folder, a pipe, a broken link) is passed over and a watched file that
// vanishes is forgotten, so neither can hold up the files behind it. The
// state is forgotten before a finished file is handed over, so a failure
// while queueing it is reported once, not at every later tick.
//
// Nothing is taken half-written: the test-open also fails while any process
// holds the file open for writing (where the system can tell; where it cannot,
// a headerless file, which would look complete, is taken only once its own
// modification time is ten times the wait plus one second old, with one line
// saying so; meanwhile it waits and the files behind it go on), and a finished
// file that is not an acceptable recording is not queued but set aside, with
// one line in the decode area naming it and the reason, and taken again as a
// new file once its length or modification time changes; meanwhile the files
// behind it go on. The reason is "not a complete recording yet" for a file a
// reader takes whose writer has not filled in everything (a header with no
// samples behind it yet, say), and "not a recording this program reads" for
// any other file (a text file, an empty file under no recorder's name), with
// what was found or what the recognition would have shown in a message box:
// nobody is at the screen to click it away, and a box would hold up every
// file behind it.
//
// Whether a file in the folder is taken is decided in one place, judgeFile,
// from the file's entry in the record of the folder (kept in a small file
// beside the preferences, see setMemoryStore) and its content, at a start
// and in a run alike; the watcher keeps no list of names of its own. The
// walk of one new file: a listing finds it without an entry (or a handled
// one whose content changed) and records it as waiting; of the files
// waiting, the one whose last change is the oldest is watched (one still
// being written gives way to one that finished); once finished it is
// handed to the queue and recorded as in progress (or set aside, with a
// line); the pipeline, done with it, has it recorded as processed or kept,
// or forgotten wholly when it deleted it, so that a file written under its
// name later is new. A file left alone when the folder was first watched
// stays left alone, whatever becomes of it; a processed, set-aside or kept
// file is taken again once its content changes (grown: as the recording it
// was, with what of it is in the log kept there once; other content: as a
// new recording), never for a change of status alone.
//
// When watching starts on the folder an earlier run has a record of, files
// that arrived or changed while the program was not running are watched and
// taken (a line names each one that changed), those it had handed over and
// not finished are taken again at once, and those kept because the decode
// log could not be written are taken again when the log can be written; one
// line says how many files are still left alone. A folder without a record
// keeps the rule above: everything already there is left alone.

// The operations keep the main window's names; the main window owns the
// object, calls CheckForNewFIleTimer_Action from its timer and the two
// command handlers from its menu items (inside its re-entrancy guard and
// exception barrier) and implements DirectoryWatcherHost.

#include "queue/RecordingOutcome.h"
#include "queue/RecordingQueue.h"
#include "queue/WatchedFolderMemory.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfoList>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace ale {

class DecodeArea;
class Dialogs;
struct Settings;

// What the watcher needs of the main window.
class DirectoryWatcherHost {
public:
    virtual ~DirectoryWatcherHost() = default;
    // Window1.CheckingForNewFilesLabel.
    virtual void setCheckingForNewFilesLabel(const QString &text) = 0;
    // The check mark of "Monitor I/Q File Directory" (Window1.FileMonitorIQFileDirectory).
    virtual void setMonitorCheckMark(bool checked) = 0;
};

// When the watched folder is listed again. Listing a folder of thousands of
// files costs far more than the rest of a tick, and only a change of the
// folder itself (an entry made, removed or renamed) brings a new name: while
// its state stays as it was, only the files handled before are looked at.
// It is listed all the same for a few seconds after every change (a coarse
// time stamp, as FAT keeps, may hide a second change within the same
// stamp), when watching is switched on, and at least every five minutes,
// against a file system that misses a change.
class ListingSchedule {
public:
    static constexpr int64_t kSettleMs = 3'000;
    static constexpr int64_t kLongestMs = 300'000;

    // Time passed since the last tick.
    void passed(int64_t ms) {
        sinceChangeMs_ += ms;
        sinceListingMs_ += ms;
    }
    // Whether folder, in its state now (nothing when it cannot be looked
    // at), is to be listed in this tick.
    bool due(const QString &folder, const std::optional<FileVersion> &now);
    // The next scan lists the folder.
    void listAgain() { again_ = true; }

private:
    QString folder_;
    std::optional<FileVersion> state_;
    int64_t sinceChangeMs_ = 0;
    int64_t sinceListingMs_ = 0;
    bool again_ = true;
};

class DirectoryWatcher {
public:
    // CheckForNewFIleTimer's period.
    static constexpr int64_t kCheckTimerPeriodMs = 1000;

    // The two ways a file is opened for a test, each closed again at once.
    enum class OpenKind { Text, BinaryReadOnly };
    // Throws IoError when the file cannot be opened.
    using OpenProbe = std::function<void(const QString &file, OpenKind kind)>;
    // What the recording model makes of a finished file.
    using RecordingCheck = std::function<FoundRecording(const QString &file)>;

    // Reads the folder and the wait from settings at each use and stores a
    // chosen folder there; asks and reports through dialogs and decodeArea.
    // Finished files are recognised with the same three.
    DirectoryWatcher(DirectoryWatcherHost &host, RecordingQueue &queue, Settings &settings, Dialogs &dialogs,
                     DecodeArea &decodeArea);

    // The timer's period in milliseconds, read at every tick.
    void setTimerPeriod(int64_t periodMs) { periodMs_ = periodMs; }
    // Replaces the real opens (for tests).
    void setOpenProbe(OpenProbe probe) { probe_ = std::move(probe); }
    // Replaces the recognition of a finished file (for tests).
    void setRecordingCheck(RecordingCheck check) { recordingCheck_ = std::move(check); }
    // Keeps the record of the folder in the file at storePath from now on,
    // and learns the one an earlier run left there.
    void setMemoryStore(const QString &storePath);
    // Whether the decode log can be written now (it works unless told otherwise).
    void setDecodeLogCheck(std::function<bool()> logWorks) { logWorks_ = std::move(logWorks); }
    // The time now, nanoseconds since 1970 (the system clock unless replaced, for tests).
    void setClock(std::function<int64_t()> nowNs) { nowNs_ = std::move(nowNs); }

    // Window1.CheckForNewFIleTimer_Action: one watch tick.
    void CheckForNewFIleTimer_Action();
    // "Set Directory To Monitor For New I/Q Files...": chooses the folder.
    bool _FileSetDirectoryToMonitorForNewIQFiles_Action();
    // "Monitor I/Q File Directory": switches watching on and off.
    bool _FileMonitorIQFileDirectory_Action();
    // The snapshot taken when watching is switched on; false after a message box.
    bool BuildInitialCheckFilesArray();
    // The last check of a finished file and its hand-over to the queue.
    void AddFoundIqFile(const QString &file);

    // Whether file was handed to the queue and the pipeline is not done with it yet.
    bool isPending(const QString &file) const;
    // The pipeline is done with file, as outcome says.
    void recordingFinished(const QString &file, RecordingOutcome outcome = RecordingOutcome::Done);
    // The recording time up to which the decodes of a pending file were
    // written to the log, in this run or an earlier one; and telling it.
    std::optional<double> loggedUntil(const QString &file) const;
    void noteLogged(const QString &file, double recordingTime);
    // Where the data of the earlier part of a pending headerless recording
    // ended, when that part was processed and deleted (in this run or an
    // earlier one), Unix seconds; and telling where a recording's data ended.
    std::optional<double> headerlessEndBefore(const QString &file) const;
    void noteHeaderlessEnd(const QString &file, double end);
    // The decode log can be written again: the recordings kept because it
    // could not are taken again, so that their decodes reach it.
    void decodeLogWorksAgain();
    const FolderRecord &record() const { return memory_.record(); }

    bool checkingForNewFiles() const { return checkingForNewFiles_; }
    const std::optional<QString> &currentNewFile() const { return currentNewFile_; }
    uint64_t currentNewFileLength() const { return currentNewFileLength_; }
    int64_t newFileFinishedCounter() const { return newFileFinishedCounter_; }

private:
    // Follows the watched file in folder; true when the tick goes on to a scan.
    bool watchTick(const QString &folder);
    // Whether the file of that version has not been written to for `seconds`.
    bool quietFor(const FileVersion &version, double seconds) const;
    // Whether a headerless file of a writer that cannot be told has been
    // left untouched long enough to be taken: taken earlier, a recorder's
    // pause would have it processed and deleted half-written.
    bool quietLongEnough(const QString &file) const;
    // Has such a file wait until it is, so that it holds up no other file;
    // says once why such files wait.
    void waitUntilQuiet(const QString &file);
    // Hands a finished file over, with what the recording model found of it
    // when that is known already.
    void handOver(const QString &file, const std::optional<FoundRecording> &found);
    // Judges the files of the folder (every one when it is listed, else the
    // handled ones, which may have been written in place) and watches the
    // next file in turn.
    void scan(const QString &folder);
    // Judges one file of the folder in this run: recorded as waiting when it
    // is to be taken in turn.
    void judgeInRun(const QString &path);
    // The waiting file of folder whose last change is the oldest, but
    // `except`; finishedOnly: only one not written to for the wait.
    std::optional<QString> nextInTurn(const QString &folder, const QString &except, bool finishedOnly);
    // Follows the file at path from now on.
    void watch(const QString &path);
    // A waiting file is gone: its entry is dropped when it says no more than none.
    void forgetIfGone(const QString &path);
    // Forgets a recording the program deleted, but where the data of a
    // headerless one ended.
    void forgetDeleted(const QString &path, RecordEntry finished);
    // Notes the cheap signs of a file found unchanged in content.
    void keepSignsOf(const QString &path, const RecordEntry &seen, const FileVersion &now);
    // Watching starts on a folder the earlier run left a record of: takes
    // again what it left unfinished, has the scan take what arrived or
    // changed since; returns how many files are left alone.
    qsizetype resume(const FolderRecord &earlier, const QString &folder,
                     const std::optional<FolderIdentity> &identity, const QFileInfoList &entries);
    // Watching starts on a folder without such a record: everything there is
    // left alone; returns how many files.
    qsizetype snapshot(const QString &folder, const std::optional<FolderIdentity> &identity,
                       const QFileInfoList &entries);
    void appendLeftAloneLine(QString (*line)(qsizetype, const QString &), qsizetype count,
                             const QString &folder);
    // The entry of a file handed to the queue that the pipeline is not done
    // with; nullptr for any other.
    const RecordEntry *pendingEntry(const QString &path) const;
    // Changes and remembers the entry of a pending file.
    void changePending(const QString &file, const std::function<void(RecordEntry &)> &change);
    int64_t nowNs() const;
    // The content of the file at path, as judgeFile reads it.
    static ContentNow contentOf(const QString &path);
    // Whether the folder listed is the one recorded; another folder with
    // files there is recorded from now on, the record before kept beside.
    bool isRecordedFolder(const QString &folder, const QFileInfoList &entries);
    // Takes a file again at once, with a line saying why.
    void takeAgain(const QString &file, const QString &line);
    void remember(const QString &file, const RecordEntry &entry);
    // Writes the record, with a line when writing fails or works again.
    void saveMemory();
    // One line for each name in the folder that cannot be opened because
    // its bytes are not valid UTF-8.
    void reportUndecodableNames(const QString &folder);
    // Sets a finished file aside until it changes, with a line saying why.
    void waitForChange(const QString &file, const FoundRecording &found);
    void forgetWatchedFile();
    void setLabel(const QString &text) { host_.setCheckingForNewFilesLabel(text); }
    void appendLine(const QString &text);
    const QString &monitorDirectory() const;

    DirectoryWatcherHost &host_;
    RecordingQueue &queue_;
    Settings &settings_;
    Dialogs &dialogs_;
    DecodeArea &decodeArea_;
    OpenProbe probe_;
    RecordingCheck recordingCheck_;
    int64_t periodMs_ = kCheckTimerPeriodMs;

    bool checkingForNewFiles_ = false;
    std::optional<QString> currentNewFile_;
    uint64_t currentNewFileLength_ = 0;
    int64_t newFileFinishedCounter_ = 0;
    // Waiting headerless files of a writer that cannot be told, not watched
    // until they have been quiet long enough; whether the line on them was shown.
    QSet<QString> waitingUntilQuiet_;
    bool toldUnknownWriter_ = false;
    std::function<int64_t()> nowNs_;
    ListingSchedule listing_;
    // The record of the folder: every file waiting, handed over, set aside,
    // kept or left alone, by absolute path, as it was then. It stands for
    // the names the watcher knows (existingCheckFiles).
    WatchedFolderMemory memory_;
    std::function<bool()> logWorks_;
    // Names (as bytes) that cannot be opened, already reported or left alone.
    QSet<QByteArray> undecodableNames_;
};

// How long a headerless file whose writer cannot be told must not grow
// before it is taken, for the wait of the settings (seconds): ten times what
// the user allows a recorder to pause for (the wait plus one second).
double unknownWriterQuietSeconds(int64_t wait);

// Texts of the status line and of the watcher's messages.
namespace watchertext {
QString notADirectory(const QString &name);
QString doesNotExist(const QString &path);
QString couldNotOpenDirectory(const QString &path);
QString checkingIn(const QString &folder);
QString foundNewFile(const QString &name);
// M: the length in units of 1,048,576 bytes, rounded half up.
QString watchingNewFile(const QString &name, uint64_t length);
QString verifying(const QString &name, int64_t seconds);
QString stillOpen(const QString &name);
QString readyToProcess(const QString &name);
QString notYetARecording(const QString &name);
QString notYetARecordingLine(const QString &path, const QString &reason);
QString notARecordingLine(const QString &path, const QString &reason);
QString leftAloneLine(qsizetype count, const QString &folder);
// At a start that goes on from the record of the folder.
QString leftAloneBeforeLine(qsizetype count, const QString &folder);
QString otherFolderLine(const QString &folder);
QString damagedRecordTakenLine(const QString &folder, const QStringList &names);
QString damagedRecordLeftAloneLine(const QString &folder, const QStringList &names);
QString changedWhileStoppedLine(const QString &path);
QString grewWhileStoppedLine(const QString &path);
QString takenAgainLine(const QString &path);
QString retakenForLogLine(const QString &path);
QString unknownWriterLine(const QString &path, int64_t seconds);
QString waitingUntilQuiet(const QString &name);
QString undecodableNameLine(const QString &path);
QString undecodableFolder(const QString &path);
inline const QString kChooseFolderTitle =
    QStringLiteral("Select directory to monitor for new I/Q recording files");
} // namespace watchertext

} // namespace ale
