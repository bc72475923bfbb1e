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
// holds the file open for writing (where the system can tell), and a finished
// file that is not yet an acceptable recording (a placeholder header without
// start time or data length, say) is not queued but set aside, with one line
// in the decode area, and taken again as a new file once its length or
// modification time changes; meanwhile the files behind it go on.
//
// The operations keep the main window's names; the main window owns the
// object, calls CheckForNewFIleTimer_Action from its timer and the two
// command handlers from its menu items (inside its re-entrancy guard and
// exception barrier) and implements DirectoryWatcherHost.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QFileInfo;

namespace ale {

class DecodeArea;
class Dialogs;
class RecordingQueue;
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

class DirectoryWatcher {
public:
    // CheckForNewFIleTimer's period.
    static constexpr int64_t kCheckTimerPeriodMs = 1000;

    // The two ways a file is opened for a test, each closed again at once.
    enum class OpenKind { Text, BinaryReadOnly };
    // Throws IoError when the file cannot be opened.
    using OpenProbe = std::function<void(const QString &file, OpenKind kind)>;
    // Whether a finished file is a recording the pipeline would accept.
    using RecordingCheck = std::function<bool(const QString &file)>;

    // What tells a file set aside as not yet a recording has changed.
    struct FileSignature {
        qint64 length = 0;
        QDateTime modified;
        bool operator==(const FileSignature &other) const = default;
    };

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

    bool checkingForNewFiles() const { return checkingForNewFiles_; }
    const std::optional<QString> &currentNewFile() const { return currentNewFile_; }
    uint64_t currentNewFileLength() const { return currentNewFileLength_; }
    int64_t newFileFinishedCounter() const { return newFileFinishedCounter_; }
    const QStringList &existingCheckFiles() const { return existingCheckFiles_; }

private:
    // Follows the watched file; true when the tick goes on to a scan.
    bool watchTick(const QString &folder);
    // Lists the folder and takes the first entry whose name is new.
    void scan(const QString &folder);
    void rememberName(const QString &name);
    // True (and forgets it) when entry was set aside and has changed since.
    bool takeBackIfChanged(const QFileInfo &entry);
    // Sets a finished file aside until it changes.
    void waitForChange(const QString &file);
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
    // The known names in the order they were learnt, and the same names as a
    // set for the look-up at every visited entry.
    QStringList existingCheckFiles_;
    QSet<QString> knownNames_;
    // Finished files that were not yet recordings, by path, as they were then.
    QHash<QString, FileSignature> notYetRecordings_;
};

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
QString notYetARecordingLine(const QString &path);
inline const QString kChooseFolderTitle =
    QStringLiteral("Select directory to monitor for new I/Q recording files");
} // namespace watchertext

} // namespace ale
