#pragma once
// The queue of recordings waiting to be processed (Window1.iqFilesToOpen and
// Window1.iqFilesToOpenTimestamps): two parallel lists of file paths and
// their start times in Unix seconds. Element 0 is the next recording to
// process. Every change touches both lists in one call, so they always have
// the same length and element i of each describes the same file.
//
// Files are appended as they come (AddIqFile); SortIqFiles orders the whole
// queue by start time. There is no duplicate check: a file queued twice is
// processed twice.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ale {

class DecodeArea;
class Dialogs;
struct Settings;

class RecordingQueue {
public:
    // Learns a file's start time (Unix seconds, 0 when none is found).
    using StartTimeReader = std::function<uint64_t(const QString &file)>;
    // Called after every sort: the queue window refresh
    // (Window1.UpdateWindowIqFilesToProcess).
    using RefreshHook = std::function<void()>;

    // Start times come from a full recognition of each file
    // (startTimeByRecognition) with these settings, dialogs and decode area.
    RecordingQueue(Settings &settings, Dialogs &dialogs, DecodeArea &decodeArea);
    explicit RecordingQueue(StartTimeReader reader);

    void setRefreshHook(RefreshHook hook) { refresh_ = std::move(hook); }

    // Window1.AddIqFile: learns the file's start time and appends the file and
    // the time. The file is queued whatever the recognition found. An
    // exception of the reader leaves the queue unchanged and passes on.
    void AddIqFile(const QString &file);
    // Appends a file with a known start time.
    void append(const QString &file, int64_t startTime);

    // Window1.SortIqFiles: ascending start time, compared as signed 64-bit
    // values, both lists alike; then the refresh hook.
    void SortIqFiles();
    // Window1.UpdateWindowIqFilesToProcess.
    void UpdateWindowIqFilesToProcess() const;

    // Takes element 0 out of both lists; nothing when the queue is empty.
    std::optional<QString> takeFirst();
    // Empties both lists.
    void clear();

    bool isEmpty() const { return files_.isEmpty(); }
    qsizetype size() const { return files_.size(); }
    const QStringList &iqFilesToOpen() const { return files_; }
    const std::vector<int64_t> &iqFilesToOpenTimestamps() const { return timestamps_; }

private:
    StartTimeReader reader_;
    RefreshHook refresh_;
    QStringList files_;
    std::vector<int64_t> timestamps_;
};

// The start time that the recording model finds for a file: a new, temporary
// RecordingFileClass, handed settings, dialogs and decodeArea, runs the full
// recognition (with its own messages) and is discarded, its stream with it.
uint64_t startTimeByRecognition(const QString &file, Settings &settings, Dialogs &dialogs,
                                DecodeArea &decodeArea);

// What the recording model makes of a file found in a watched folder, where
// nobody may be waited for: the full recognition runs with every message box
// it would show kept as text instead.
struct FoundRecording {
    enum class State {
        Recording,    // acceptable to the processing pipeline
        NotComplete,  // a reader took it, but its writer has not filled in everything yet
        NotARecording // no reader takes it as it is
    };
    State state = State::Recording;
    QString reason;         // why it is not (yet) a recording; empty for a recording
    uint64_t startTime = 0; // as startTimeByRecognition finds it
    // No header says where the recording ends: its length is the file's
    // size, so a file taken while its recorder pauses looks complete.
    bool headerless = false;
};
FoundRecording recogniseFoundFile(const QString &file, Settings &settings, Dialogs &dialogs,
                                  DecodeArea &decodeArea);

// The reason given for a file that no reader takes, with the messages its
// recognition would have shown.
QString notARecordingReason(const QStringList &messages);

} // namespace ale
