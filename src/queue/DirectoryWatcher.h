#pragma once
// The directory watcher: feeds the recording queue with the recordings that a
// receiver program writes into a folder while the program runs.
//
// Switching watching on takes a snapshot of the names already in the folder;
// those entries are never queued. From then on every tick of the main
// window's CheckForNewFIleTimer either lists the folder and takes the first
// entry whose name is not known yet, or follows the one file being watched:
// once its length has not grown for App.prefsFileWaitTime seconds (counted as
// timer period x ticks) and it opens, it goes to the queue. One file at a
// time; progress is reported in the CheckingForNewFilesLabel status line.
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
// saying so; meanwhile it is set aside and the files behind it go on), and a finished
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
// A file handed to the queue stays pending until the processing pipeline is
// done with it; the pipeline opens a pending file without message boxes too.
// Every file handed over, set aside or left alone is remembered as it was
// then, in a record of the folder kept in a small file beside the
// preferences (see setMemoryStore). Once the pipeline is done with a file, a
// new version under that name (a recorder that closed its file and opened it
// again to append, a file written anew after it was processed and deleted,
// other bytes put back with its old size and time) is taken again as a new
// recording; what makes a new version is one rule (isNewVersion), the same
// in a run and at a start: a change of content, never of status alone. A
// file left alone when watching started stays left alone.
//
// When watching starts on the folder an earlier run has a record of, files
// that arrived or changed while the program was not running are watched and
// taken as new recordings (a line names each one that changed), those it
// had not finished are taken again at
// once, and those kept because the decode log could not be written are taken
// again when the log can be written; the one line says how many others are
// left alone. A folder without a record keeps the rule above: everything
// already there is left alone.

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
// stamp), after an entry was taken (more may wait behind it), and at least
// every five minutes, against a file system that misses a change.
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
    // existingCheckFiles: the names the watcher knows.
    const QSet<QString> &knownNames() const { return knownNames_; }

private:
    // Follows the watched file; true when the tick goes on to a scan.
    bool watchTick(const QString &folder);
    // Whether a headerless file of a writer that cannot be told has been
    // left untouched long enough to be taken: taken earlier, a recorder's
    // pause would have it processed and deleted half-written.
    bool quietLongEnough(const QString &file) const;
    // Sets such a file aside until it is, so that it holds up no other
    // file; says once why such files wait.
    void waitUntilQuiet(const QString &file);
    // Watches the first file set aside so that has become quiet; false when none.
    bool watchQuietFile();
    // Hands a finished file over, with what the recording model found of it
    // when that is known already.
    void handOver(const QString &file, const std::optional<FoundRecording> &found);
    // Lists the folder and takes the first entry whose name is new, or
    // when the folder has not changed, the first handled file that has.
    void scan(const QString &folder);
    void scanHandled(const QString &folder);
    // Follows entry from now on.
    void watch(const QFileInfo &entry);
    void rememberName(const QString &name);
    // A name not seen in this run whose file the record knows (a folder
    // found empty whose files are back, a rest under a deleted file's name):
    // judged as at a start; true when it is to be watched as new.
    bool newOrChangedReturn(const QFileInfo &entry);
    // True when entry is known, not pending and a new version since it was
    // recorded (isNewVersion).
    bool takeBackIfChanged(const QFileInfo &entry);
    // Notes the cheap signs of a file found unchanged in content.
    void keepSignsOf(const QString &path, const RecordEntry &seen, const FileVersion &now);
    // Forgets what the record holds of files no longer in the folder; a
    // name that was handled is new again when a file takes it.
    void forgetGone(const QString &folder, const QFileInfoList &entries);
    // Watching starts on a folder the earlier run left a record of: takes
    // again what it left unfinished, has the scan take what arrived or
    // changed since; returns how many files are left alone.
    qsizetype resume(const FolderRecord &earlier, const QString &folder,
                     const std::optional<FolderIdentity> &identity, const QFileInfoList &entries);
    // Watching starts on a folder without such a record: everything there is
    // left alone; returns how many files.
    qsizetype snapshot(const QString &folder, const std::optional<FolderIdentity> &identity,
                       const QFileInfoList &entries);
    // The entry of a file handed to the queue that the pipeline is not done
    // with; nullptr for any other.
    const RecordEntry *pendingEntry(const QString &path) const;
    // Changes and remembers the entry of a pending file.
    void changePending(const QString &file, const std::function<void(RecordEntry &)> &change);
    // Keeps the entry of a file no longer in the folder, with when it left;
    // then forgets all but the newest of such entries.
    void markAway(const QString &path);
    void forgetAwayBeyondLimit();
    // Drops the entry of a file the program deleted, or keeps where the data
    // of a headerless recording processed and deleted ended.
    void forgetDeleted(const QString &path);
    int64_t nowNs() const;
    // Whether the folder listed is the one recorded, so that files it no
    // longer holds are gone; another folder with files there is recorded
    // from now on.
    bool isRecordedFolder(const QString &folder, const QFileInfoList &entries);
    // The record of the folder watched before at this path, when the folder
    // there now is that one.
    std::optional<FolderRecord> recordBefore(const QString &folder, const FolderIdentity &identity) const;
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
    // Headerless files of a writer that cannot be told, set aside until
    // they have been quiet long enough; whether the line on them was shown.
    QSet<QString> waitingUntilQuiet_;
    bool toldUnknownWriter_ = false;
    std::function<int64_t()> nowNs_;
    // The names the watcher knows (existingCheckFiles), as a set for the
    // look-up at every visited entry: the order they were learnt in decides nothing.
    QSet<QString> knownNames_;
    ListingSchedule listing_;
    // The record of the folder: every file handed over, set aside or left
    // alone, by absolute path, as it was then.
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
QString otherFolderLine(const QString &folder);
QString damagedRecordTakenLine(const QString &folder, const QStringList &names);
QString damagedRecordLeftAloneLine(const QString &folder, const QStringList &names);
QString changedWhileStoppedLine(const QString &path);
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
