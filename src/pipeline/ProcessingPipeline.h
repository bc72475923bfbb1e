#pragma once
// The processing pipeline: the road of one recording from the queue through
// the decoder library. The status tick takes the head of the queue while
// feeding is off and opens it (OpenFile): the recording is read, checked,
// measured, its channel list built and the decoder library started on it.
// Each feed tick then hands the library one second of samples once it is
// ready, after a heartbeat with the block's recording time and a pull of the
// decode text, whose lines go to the decode intake; a block shorter than one
// second ends the recording. A library that stays busy for 1001 attempts has
// the recording opened again from its start (the watchdog).
//
// The methods keep the main window's names (Window1.OpenFile, ...) and hold
// its processing state; the main window owns the object, calls the timer
// actions and menu handlers from its own timers and menus (inside its
// re-entrancy guard and exception barrier) and implements PipelineHost.
// The settings are read at every use, so a change applies from the next
// tick on; the recording object is handed them, the dialogs and the decode
// area too. Lines for the user go to the decode area.
//
// Deleting a recording after processing ("Delete I/Q file after
// processing") happens only to a recording fed to its end: never to one
// that was rejected, aborted, restarted without success or cut short (by a
// failed read, or by a stream that ended more than a block before the
// header's data length), and never while a decode log that was asked for
// has failed, since its decodes would then exist only on screen.
//
// At the end of a recording every call still pending is closed, stamped
// with the end of the data, unless the next queued recording carries the
// data on (it starts within the dead time of that end, as the next file of
// a continuous recorder does): then the calls wait for that recording, and
// are closed at the old end after all when it turns out not to carry on (it
// starts elsewhen, is skipped, or the queue runs empty).

#include "core/CollectingDialogs.h"
#include "pipeline/FeedParameters.h"
#include "pipeline/ProcessingStats.h"
#include "queue/RecordingOutcome.h"
#include "recording/RecordingFileClass.h"
#include "search/FrequencyList.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ale {

class DecodeArea;
class DecodeIntake;
class DecoderLib;
class Dialogs;
class PipelineHost;
class RecordingQueue;
struct SearchParametersClass;
struct Settings;

// The processing state of the main window that the pipeline keeps.
struct PipelineState {
    // The recording being processed, set at opening.
    int64_t sampleRate = 0;     // Hz
    int64_t bytesPerSecond = 0; // bytes of one block, what the library reads for one second
    int64_t usableBW = 0;       // Hz
    double centerkHz = 0;
    double centerHz = 0;
    int64_t lowFreq = 0;    // Hz
    int64_t highFreq = 0;   // Hz
    bool bandGiven = false; // a recording has set lowFreq and highFreq
    double tstamp = 0;      // Unix seconds of the first sample
    int64_t fileSize = 0;   // bytes of the whole file

    // The feed.
    int64_t bytesReadSoFar = 0; // bytes handed to the library for this recording
    int64_t fileReadTo = 0;     // the file position the reads have reached
    int64_t dataFeedCounter = 0;
    int64_t feedDataWatchdogCounter = 0;
    uint64_t bytesLeftToProcessInCurrentFile = 0;

    // Totals of the run: recordings fed to their end.
    uint64_t processedFileBytes = 0;
    int64_t processedSeconds = 0;
};

class ProcessingPipeline {
public:
    static constexpr int64_t kWatchdogLimit = 1001;
    // The decode-text buffer and how much of it one pull may fill.
    static constexpr int64_t kTextBufferBytes = 50'000;
    static constexpr int64_t kPullCapacity = 49'000;
    // At the end of a recording the library's text is pulled until it has
    // none left, at most this many times.
    static constexpr int kMaxFinalPulls = 1'000;

    // Has the recording model read a file into the recording object.
    using RecordingOpener = std::function<void(RecordingFileClass &, const std::optional<QString> &)>;
    // The clock of the statistics, seconds since 1904-01-01.
    using Clock = std::function<double()>;

    ProcessingPipeline(PipelineHost &host, RecordingQueue &queue, DecodeIntake &intake, Settings &settings,
                       Dialogs &dialogs, DecoderLib &decoderLib, DecodeArea &decodeArea);

    // Window1.theSearchParameters, read at every opening (not owned).
    void setSearchParameters(const SearchParametersClass *params) { searchParameters_ = params; }
    // Replaces the recording model's OpenFile (for tests).
    void setRecordingOpener(RecordingOpener opener) { openRecording_ = std::move(opener); }
    // Replaces the system clock of the statistics (for tests).
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Sees every piece of pulled decode text, with the channel list it is
    // read against, before the intake does (the command-line harness prints them).
    using DecodeLineObserver = std::function<void(QStringView piece, const FrequencyList &list)>;
    void setDecodeLineObserver(DecodeLineObserver observer) { observeLine_ = std::move(observer); }
    // Whether nobody waits at the screen for a file: one found in a watched
    // folder. Such a file's recognition shows no message box; what it would
    // have said goes into the line that skips it.
    using UnattendedTest = std::function<bool(const QString &file)>;
    void setUnattendedTest(UnattendedTest test) { unattended_ = std::move(test); }
    // Told of every recording taken from the queue once it is done with:
    // skipped, fed to its end (and deleted or kept), or aborted; and of every
    // recording Abort takes out of the queue.
    using FinishedHook = std::function<void(const QString &file, RecordingOutcome outcome)>;
    void setFinishedHook(FinishedHook hook) { finished_ = std::move(hook); }
    // Where a recording's decodes were written to the log up to: asked when
    // it is opened (its decodes up to that recording time are already in the
    // log, from an interrupted run), told as the log receives more.
    using LoggedUntilQuery = std::function<std::optional<double>(const QString &file)>;
    using LogProgressHook = std::function<void(const QString &file, double recordingTime)>;
    void setLogProgress(LoggedUntilQuery query, LogProgressHook hook) {
        loggedUntil_ = std::move(query);
        logProgress_ = std::move(hook);
    }

    // Where the data of a headerless recording processed and deleted before
    // (in an earlier run) ended, Unix seconds: asked when a recording under
    // its name is opened, told when one is processed to its end and deleted.
    using HeaderlessEndQuery = std::function<std::optional<double>(const QString &file)>;
    using HeaderlessEndHook = std::function<void(const QString &file, double end)>;
    void setHeaderlessEnds(HeaderlessEndQuery query, HeaderlessEndHook hook) {
        headerlessEndBefore_ = std::move(query);
        headerlessEnded_ = std::move(hook);
    }

    // Window1.OpenFile: true when the recording was accepted and feeding started.
    bool OpenFile(const std::optional<QString> &file);
    // Window1.TimerDataFeed_Action: one 50 ms feed tick.
    void TimerDataFeed_Action();
    // Window1.UpdateDecoder: one pull of decode text, handed to the intake.
    void UpdateDecoder();
    // Window1.TimerStatus_Action: title, then the next queued recording while feeding is off.
    void TimerStatus_Action();
    // Window1.TimerUpdateDecoder_Action: does nothing.
    void TimerUpdateDecoder_Action() {}

    // Window1.SetSearchParamLabel: the search summary for the check boxes
    // now, with the band of the last recording opened and the number of
    // channels the search parameters now give for it; before any recording
    // only the sidebands and steps.
    void SetSearchParamLabel();

    // Window1.StartingFile and Window1.FinishedWithFile: the statistics.
    void StartingFile(const QString &file, const RecordingFileClass &recording);
    void FinishedWithFile();
    // Window1.SendFileDoneToLib: tells the library the recording is done,
    // closes its stream and, for a recording fed to its end, applies the
    // delete rule to it.
    void SendFileDoneToLib(bool fedToEnd);
    // Window1.DeleteFileIfNeeded: deletes the file when the setting is on.
    void DeleteFileIfNeeded(const std::optional<QString> &file);

    // Window1._FileOpenIQFiles_Action and Window1._FileAbortProcessing_Action.
    bool _FileOpenIQFiles_Action();
    bool _FileAbortProcessing_Action();
    // Window1.WindowsTryToOpenFile: nothing calls it.
    bool WindowsTryToOpenFile(const QString &) { return false; }

    // Window1.freqModeMB: the channel list decode lines are read against. A
    // decode replay replaces it with its own.
    const FrequencyList &frequencyList() const { return freqModeMB_; }
    void setFrequencyList(FrequencyList list) { freqModeMB_ = std::move(list); }

    const PipelineState &state() const { return state_; }
    const ProcessingStats &theProcessingStats() const { return stats_; }
    RecordingFileClass &theRecordingFile() { return recording_; }
    const RecordingFileClass &theRecordingFile() const { return recording_; }
    // Window1.dataMB (the block read ahead) and Window1.dataMB1 (the block
    // last handed to the library).
    const std::optional<QByteArray> &dataMB() const { return dataMB_; }
    const std::optional<QByteArray> &dataMB1() const { return dataMB1_; }

private:
    // The search summary with the given channel count for the last band.
    void showSearchSummary(int64_t numberOfFrequencyEntries);
    void readyTick();
    void busyTick();
    void endOfRecording(double time);
    // The recording's data ends at `time`: its remaining lines are read and
    // its open calls closed, or left open for a queued recording that
    // continues it.
    void endOfData(double time);
    // A recording is being fed (opened and not yet finished).
    bool feeding() const;
    // Abort in the middle of a recording: its data ends where feeding
    // reached, and one line says so.
    void stopFeeding();
    // Whether the data fed ended further before the header's promise than a
    // whole recording's may (isCutShort).
    bool endedEarly() const;
    // The sample data the header promises: its data size, or, where that is
    // a placeholder, the span from its start to its stop.
    HeaderPromise promise() const;
    // The recording at `file` is not processed: one line with the reason.
    void skipRecording(const QString &file, const QString &reason);
    // Closes the calls left waiting at the end of the previous recording.
    void closeCarriedCalls();
    void endAfterFailedRestart();
    void readAhead();
    // One pull; returns the byte count the library reported (0 when none).
    int64_t pullDecodeText();
    // Appends the text and a line end to the decode area.
    void appendLine(const QString &text);
    void tellFinished(const QString &file, RecordingOutcome outcome);
    // Lines are logged only past the time an interrupted run logged up to.
    void logFrom(double time);
    // Tells how far the log has the recording's decodes, when it got any.
    void noteLogProgress(double time);
    // Says so when the file holds more now than the reads reached.
    bool grewWhileFed();
    // A headerless recording dated from its name that comes again under the
    // name of one processed and deleted (in this run or an earlier one)
    // carries on where that one ended, and is dated from there, with a line.
    void dateAfterEarlierPart(const QString &file);
    void noteEndOfHeaderless(const QString &file);

    PipelineHost &host_;
    RecordingQueue &queue_;
    DecodeIntake &intake_;
    Settings &settings_;
    Dialogs &dialogs_;
    DecoderLib &decoderLib_;
    DecodeArea &decodeArea_;
    const SearchParametersClass *searchParameters_ = nullptr;
    RecordingOpener openRecording_;
    Clock clock_;
    DecodeLineObserver observeLine_;
    UnattendedTest unattended_;
    FinishedHook finished_;
    LoggedUntilQuery loggedUntil_;
    LogProgressHook logProgress_;
    HeaderlessEndQuery headerlessEndBefore_;
    HeaderlessEndHook headerlessEnded_;

    // The recording's dialogs: its message boxes are kept, not shown, while
    // an unattended file is opened.
    CollectingDialogs recordingDialogs_;
    RecordingFileClass recording_;
    ProcessingStats stats_;
    PipelineState state_;
    FrequencyList freqModeMB_;
    std::optional<QByteArray> dataMB_;
    std::optional<QByteArray> dataMB1_;
    std::vector<char> textBuf_;
    // The current recording lost data to a failed read or an early end.
    bool cutShort_ = false;
    // How the current recording ended, once it has.
    RecordingOutcome outcome_ = RecordingOutcome::Done;
    // The recording time up to which the current recording's decodes are
    // already in the log, and the log's line count when last told.
    std::optional<double> alreadyLogged_;
    uint64_t loggedLinesTold_ = 0;
    // The latest recording time fed in this run, seconds since 1904-01-01.
    std::optional<double> dataFedUntil_;
    // Where the data of each headerless recording processed and deleted in
    // this run ended, Unix seconds, by path.
    QHash<QString, double> headerlessEnds_;
    // The end of the data of the last recording, while its pending calls
    // wait for the next recording to carry the data on.
    std::optional<double> carriedEnd_;
};

} // namespace ale
