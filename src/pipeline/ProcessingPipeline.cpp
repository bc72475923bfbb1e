#include "pipeline/ProcessingPipeline.h"

#include "ale/DecodeIntake.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "pipeline/FeedParameters.h"
#include "pipeline/PipelineHost.h"
#include "pipeline/PipelineTexts.h"
#include "pipeline/decoderlib/DecoderLib.h"
#include "queue/RecordingQueue.h"
#include "recording/Recognition.h"
#include "search/SearchParametersClass.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ale {
namespace {

QString fileNameOf(const QString &path) { return QFileInfo(path).fileName(); }

QString nativePathOf(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

const QString kOutOfMemoryLine = QStringLiteral("Could not read data - out of memory");

} // namespace

ProcessingPipeline::ProcessingPipeline(PipelineHost &host, RecordingQueue &queue, DecodeIntake &intake,
                                       Settings &settings, Dialogs &dialogs, DecoderLib &decoderLib,
                                       DecodeArea &decodeArea)
    : host_(host), queue_(queue), intake_(intake), settings_(settings), dialogs_(dialogs),
      decoderLib_(decoderLib), decodeArea_(decodeArea),
      openRecording_([](RecordingFileClass &recording, const std::optional<QString> &file) {
          recording.OpenFile(file);
      }),
      clock_([] { return FwDate::now().totalSeconds(); }), recordingDialogs_(dialogs_, false),
      recording_(settings_, recordingDialogs_, decodeArea_) {}

// ---- opening ----

bool ProcessingPipeline::OpenFile(const std::optional<QString> &file) {
    if (!file)
        return false;
    if (!QFileInfo::exists(*file)) {
        skipRecording(*file, QStringLiteral("it no longer exists"));
        return false;
    }
    const bool unattended = unattended_ && unattended_(*file);
    recordingDialogs_.setCollecting(unattended);
    recordingDialogs_.takeMessages();
    try {
        openRecording_(recording_, file);
    } catch (...) {
        recordingDialogs_.setCollecting(false);
        throw;
    }
    recordingDialogs_.setCollecting(false);
    const QStringList messages = recordingDialogs_.takeMessages();

    // A rejected recording is closed and skipped; it is never deleted, since
    // nothing of it was processed.
    std::optional<QString> problem =
        messages.isEmpty() ? recording_.unacceptableReason() : notARecordingReason(messages);
    // The library reads rate x 2 x bits / 8 bytes from every block: a format
    // it cannot take is refused here, before it is called.
    if (!problem)
        problem = sampleFormatProblem(recording_.bits_per_sample, recording_.samples_per_sec);
    if (problem) {
        recording_.CloseFile();
        skipRecording(*file, *problem);
        return false;
    }
    dateAfterEarlierPart(*file);
    if (carriedEnd_ && continuesData(*carriedEnd_, recording_.startTimestamp, settings_.prefsEndOfTxDeadTime))
        carriedEnd_.reset(); // this recording's heartbeats close the waiting calls
    closeCarriedCalls();
    // A recording that goes back over data fed before in this run (one taken
    // again) is no repeat of itself: its messages are shown and logged anew.
    if (dataFedUntil_ && recordingTimeAt(recording_.startTimestamp, 0, 1) < *dataFedUntil_)
        intake_.parserDictionary().forgetPrintedMessages();

    PipelineState &s = state_;
    s.sampleRate = toInt64(recording_.samples_per_sec);
    s.centerkHz = recording_.CenterFreq / 1000.0;
    s.centerHz = s.centerkHz * 1000.0;
    s.bytesPerSecond = *bytesPerSecondFor(recording_.bits_per_sample, s.sampleRate);
    s.usableBW = usableBandwidth(recording_.Bandwidth, s.sampleRate);
    const BandEdges edges = bandEdges(s.centerHz, s.usableBW);
    s.lowFreq = edges.lowFreq;
    s.highFreq = edges.highFreq;
    s.bandGiven = true;
    s.tstamp = static_cast<double>(recording_.startTimestamp);

    if (!searchParameters_)
        throw NilObject(QStringLiteral("Window1.theSearchParameters"));
    // The previous list stays alive until the library has been given the new one.
    const FrequencyList previous = freqModeMB_;
    freqModeMB_ = MakeFrequencyList(*searchParameters_, s.lowFreq, s.highFreq, decodeArea_);
    showSearchSummary(freqModeMB_.numberOfFrequencyEntries());

    decoderLib_.my_fft_process_iq_file_init(s.sampleRate, toInt64(s.centerHz), freqModeMB_.data(),
                                            fftLengthFor(s.sampleRate, settings_.prefsFreqResolution),
                                            settings_.prefsFftWindowType, static_cast<double>(s.usableBW),
                                            s.tstamp);

    s.fileSize = QFileInfo(*file).size();
    s.bytesReadSoFar = 0;
    cutShort_ = false;
    alreadyLogged_ = loggedUntil_ ? loggedUntil_(*file) : std::nullopt;
    loggedLinesTold_ = intake_.loggedLines();
    if (alreadyLogged_)
        appendLine(alreadyLoggedLine(fileNameOf(*file), *alreadyLogged_));
    StartingFile(*file, recording_);
    readAhead();
    host_.setFeedTimerRunMode(kTimerMultiple);
    return true;
}

void ProcessingPipeline::SetSearchParamLabel() {
    // The boxes may have changed since the last list was built: the count is
    // what they give for the last recording's band.
    const int64_t count = state_.bandGiven && searchParameters_
                              ? frequencyCount(*searchParameters_, state_.lowFreq, state_.highFreq)
                              : 0;
    showSearchSummary(count);
}

void ProcessingPipeline::showSearchSummary(int64_t numberOfFrequencyEntries) {
    const std::optional<QString> text =
        state_.bandGiven
            ? searchSummaryText(searchParameters_, numberOfFrequencyEntries, state_.lowFreq, state_.highFreq)
            : searchSwitchesText(searchParameters_);
    if (text)
        host_.setSearchParamLabelText(*text);
}

// Reads the next block into dataMB. A read that fails leaves a 4-byte block,
// which ends the recording at the next ready tick; the recording then counts
// as cut short.
void ProcessingPipeline::readAhead() {
    dataMB_.reset();
    std::optional<QByteArray> block;
    try {
        block = recording_.ReadBytes(state_.bytesPerSecond);
        if (!block)
            appendLine(kOutOfMemoryLine);
    } catch (const IoError &error) {
        appendLine(QStringLiteral("Could not read data from ") +
                   nativePathOf(recording_.theFile.value_or(QString())));
        appendLine(error.displayText());
    }
    if (!block) {
        cutShort_ = true;
        block = QByteArray(4, '\0');
    } else if (recording_.ReadStream) {
        state_.fileReadTo = recording_.ReadStream->pos();
    }
    dataMB_ = std::move(block);
}

void ProcessingPipeline::dateAfterEarlierPart(const QString &file) {
    if (recording_.recognisedReader != RecorderReader::Gqrx)
        return;
    const auto inThisRun = headerlessEnds_.constFind(file);
    const std::optional<double> earlier = inThisRun != headerlessEnds_.cend()
                                              ? std::optional<double>(*inThisRun)
                                          : headerlessEndBefore_ ? headerlessEndBefore_(file)
                                                                 : std::nullopt;
    if (!earlier || static_cast<double>(recording_.startTimestamp) >= *earlier)
        return;
    const auto end = static_cast<uint64_t>(std::ceil(*earlier));
    const uint64_t shift = end - recording_.startTimestamp;
    recording_.startTimestamp = end;
    recording_.endTimestamp += static_cast<uint32_t>(shift);
    if (recording_.dt1)
        recording_.dt1 = FwDate(recording_.dt1->totalSeconds() + static_cast<double>(shift));
    if (recording_.dt2)
        recording_.dt2 = FwDate(recording_.dt2->totalSeconds() + static_cast<double>(shift));
    appendLine(continuedLine(fileNameOf(file), recordingTimeAt(end, 0, 1)));
}

// Called once a recording fed to its end is done with.
void ProcessingPipeline::noteEndOfHeaderless(const QString &file) {
    if (recording_.recognisedReader != RecorderReader::Gqrx || file.isEmpty() || QFileInfo::exists(file) ||
        state_.bytesPerSecond <= 0)
        return;
    const double end =
        static_cast<double>(recording_.startTimestamp) +
        static_cast<double>(state_.bytesReadSoFar) / static_cast<double>(state_.bytesPerSecond);
    headerlessEnds_.insert(file, end);
    if (headerlessEnded_)
        headerlessEnded_(file, end);
}

// ---- feeding ----

void ProcessingPipeline::TimerDataFeed_Action() {
    const int64_t ticks = toInt64(readNumber(host_.label1Text()));
    host_.setLabel1Text(decimalText(ticks < std::numeric_limits<int64_t>::max() ? ticks + 1 : ticks));

    state_.dataFeedCounter += 1;
    if (state_.dataFeedCounter < settings_.prefsDataFeedDelay)
        return;
    state_.dataFeedCounter = 0;
    if (!recording_.ReadStream)
        return;
    if (decoderLib_.IsReadDataThreadFinished() == 1)
        readyTick();
    else
        busyTick();
}

void ProcessingPipeline::readyTick() {
    PipelineState &s = state_;
    s.feedDataWatchdogCounter = 0;
    dataMB1_ = dataMB_;
    // Block times count the bytes actually fed per second, as the library's
    // word times do.
    const double t = recordingTimeAt(recording_.startTimestamp, s.bytesReadSoFar, s.bytesPerSecond);
    logFrom(t);
    if (!dataMB1_ || dataMB1_->size() < s.bytesPerSecond) {
        endOfRecording(t);
        return;
    }
    intake_.ParseHeartbeat(8, t);
    UpdateDecoder();
    noteLogProgress(t);
    decoderLib_.add_data_for_fft_harrow(reinterpret_cast<const uint8_t *>(dataMB1_->constData()),
                                        recording_.bits_per_sample, s.sampleRate);
    s.bytesReadSoFar += dataMB1_->size();
    readAhead();

    s.bytesLeftToProcessInCurrentFile = 0;
    if (recording_.ReadStream && recording_.ReadStream->isOpen()) {
        const auto position = static_cast<uint64_t>(std::max<qint64>(0, recording_.ReadStream->pos()));
        if (recording_.filelength > position)
            s.bytesLeftToProcessInCurrentFile = recording_.filelength - position;
    }
}

// The library has answered ready, so every block given to it has been
// processed: its remaining lines are read now, against this recording's own
// channel list, before the end is announced.
void ProcessingPipeline::endOfRecording(double time) {
    endOfData(time);
    noteLogProgress(time);
    host_.setFeedTimerRunMode(kTimerOff);
    // The length processed is what was fed, not what the header promised.
    stats_.seconds = wholeSeconds(state_.bytesReadSoFar, state_.bytesPerSecond);
    if (cutShort_ || endedEarly()) {
        cutShort_ = true;
        appendLine(cutShortLine(fileNameOf(recording_.theFile.value_or(QString())), state_.bytesReadSoFar,
                                promise().bytes, state_.bytesPerSecond));
    }
    FinishedWithFile();
}

void ProcessingPipeline::endOfData(double time) {
    dataFedUntil_ = std::max(time, dataFedUntil_.value_or(time));
    for (int pull = 0; pull < kMaxFinalPulls && pullDecodeText() > 0; ++pull) {
    }
    intake_.ParseHeartbeat(9, time);
    const std::vector<int64_t> &nextStarts = queue_.iqFilesToOpenTimestamps();
    if (!nextStarts.empty() && nextStarts.front() > 0 &&
        continuesData(time, static_cast<uint64_t>(nextStarts.front()), settings_.prefsEndOfTxDeadTime))
        carriedEnd_ = time;
    else
        intake_.CloseOpenCalls(time);
}

bool ProcessingPipeline::endedEarly() const {
    const int64_t lastBlock = dataMB1_ ? dataMB1_->size() : 0;
    const auto delivered = static_cast<uint64_t>(std::max<int64_t>(0, state_.bytesReadSoFar + lastBlock));
    return isCutShort(delivered, promise());
}

HeaderPromise ProcessingPipeline::promise() const {
    return headerPromise(recording_.data_len, recording_.promisedSeconds, state_.bytesPerSecond);
}

void ProcessingPipeline::skipRecording(const QString &file, const QString &reason) {
    closeCarriedCalls(); // they belong to the recording before this one
    appendLine(skippedFileLine(fileNameOf(file), reason));
    tellFinished(file, RecordingOutcome::Skipped);
}

void ProcessingPipeline::tellFinished(const QString &file, RecordingOutcome outcome) {
    if (finished_)
        finished_(file, outcome);
}

// Blocks up to the time an interrupted run had logged are decoded again, so
// that calls are assembled whole, but what they complete is only shown: the
// log has it already. The first block past that time logs again.
void ProcessingPipeline::logFrom(double time) {
    intake_.setLogging(!alreadyLogged_ || time > *alreadyLogged_);
}

void ProcessingPipeline::noteLogProgress(double time) {
    const uint64_t logged = intake_.loggedLines();
    if (logged == loggedLinesTold_ || host_.decodeLogFailure() != 0 || !logProgress_ || !stats_.file)
        return;
    loggedLinesTold_ = logged;
    logProgress_(*stats_.file, time);
}

void ProcessingPipeline::closeCarriedCalls() {
    if (!carriedEnd_)
        return;
    const double end = *carriedEnd_;
    carriedEnd_.reset();
    intake_.CloseOpenCalls(end);
}

void ProcessingPipeline::busyTick() {
    PipelineState &s = state_;
    s.feedDataWatchdogCounter += 1;
    host_.setLabelFeedStatusText(QStringLiteral("Data feed: ") + decimalText(s.feedDataWatchdogCounter));
    if (s.feedDataWatchdogCounter < kWatchdogLimit)
        return;
    s.feedDataWatchdogCounter = 0;
    decodeArea_.appendText(lineEnd() + QStringLiteral("******** feedDataWatchdogCounter reset at ") +
                           longTimeTextNow() + lineEnd() + lineEnd());
    if (!OpenFile(recording_.theFile))
        endAfterFailedRestart();
}

// The recording could not be opened again: it ends here, without statistics
// and without deletion, instead of being fed from a closed stream.
void ProcessingPipeline::endAfterFailedRestart() {
    host_.setFeedTimerRunMode(kTimerOff);
    decoderLib_.ale_hrw_file_done(0);
    recording_.CloseFile();
}

void ProcessingPipeline::UpdateDecoder() { pullDecodeText(); }

int64_t ProcessingPipeline::pullDecodeText() {
    if (textBuf_.empty())
        textBuf_.resize(static_cast<std::size_t>(kTextBufferBytes));
    int64_t n = decoderLib_.ReadAcarsDecodeText(textBuf_.data(), kPullCapacity, 0);
    if (n < 1)
        return 0;
    n = std::min(n, kPullCapacity); // never trust a count beyond what was offered
    if (freqModeMB_.isNil())
        return n;
    // Byte-wise, without a text encoding; cut at every carriage return.
    const QString text = QString::fromLatin1(textBuf_.data(), static_cast<qsizetype>(n));
    const QStringList pieces = text.split(QLatin1Char('\r'));
    // The list is held for the whole batch, even if a line replaced it.
    const FrequencyList list = freqModeMB_;
    for (const QString &piece : pieces) {
        if (observeLine_)
            observeLine_(piece, list);
        if (!settings_.prefsParseAleWordsOnly)
            intake_.ProcessDecode(piece, list.entries());
        const QString result = intake_.ParseDecode(piece, list.entries());
        intake_.SaveRawAleWord(piece, result, list.entries());
    }
    return n;
}

void ProcessingPipeline::appendLine(const QString &text) { decodeArea_.appendText(text + lineEnd()); }

// ---- dispatch and title ----

void ProcessingPipeline::TimerStatus_Action() {
    if (host_.feedTimerRunMode() != kTimerMultiple) {
        host_.setWindowTitle(kProductTitle);
    } else if (recording_.theFile) {
        host_.setWindowTitle(progressTitle(fileNameOf(*recording_.theFile), state_.bytesReadSoFar,
                                           state_.fileSize, recording_.startTimestamp,
                                           state_.bytesPerSecond));
    }
    if (host_.feedTimerRunMode() != kTimerOff)
        return;
    if (queue_.isEmpty()) {
        closeCarriedCalls(); // no recording came to carry the data on
        return;
    }
    const std::optional<QString> file = queue_.takeFirst();
    OpenFile(file);
    queue_.UpdateWindowIqFilesToProcess();
}

// ---- statistics ----

void ProcessingPipeline::StartingFile(const QString &file, const RecordingFileClass &recording) {
    stats_.startingTimestamp = clock_();
    if (settings_.prefsDisplayInfoInDecodeArea) {
        const QString summary = startingFileSummary(
            settings_.prefsFftToneType, settings_.prefsFftWindowType, settings_.prefsFreqResolution,
            searchParameters_, freqModeMB_.numberOfFrequencyEntries(), state_.lowFreq, state_.highFreq);
        appendLine(
            startingFileLine(fileNameOf(file), recording.dt1, recording.dt2, longTimeTextNow(), summary));
    }
    stats_.file = file;
    stats_.seconds = recording.numberSeconds;
}

void ProcessingPipeline::FinishedWithFile() {
    stats_.endingTimestamp = clock_();
    const double d = stats_.endingTimestamp - stats_.startingTimestamp;
    const QString file = stats_.file.value_or(QString());
    if (settings_.prefsDisplayInfoInDecodeArea)
        appendLine(endingFileLine(fileNameOf(file), stats_.seconds, longTimeTextNow(), d));
    const QFileInfo info(file);
    if (!file.isEmpty() && info.exists())
        state_.processedFileBytes += static_cast<uint64_t>(std::max<qint64>(0, info.size()));
    state_.processedSeconds = toInt64(static_cast<double>(state_.processedSeconds) + d);
    SendFileDoneToLib(!cutShort_);
    intake_.setLogging(true);
    if (outcome_ == RecordingOutcome::Done)
        noteEndOfHeaderless(file);
    tellFinished(file, outcome_);
}

// ---- finishing, aborting, deleting ----

void ProcessingPipeline::SendFileDoneToLib(bool fedToEnd) {
    decoderLib_.ale_hrw_file_done(0);
    recording_.CloseFile();
    // Nothing of a closed recording is left to process.
    state_.bytesLeftToProcessInCurrentFile = 0;
    outcome_ = fedToEnd ? RecordingOutcome::Done : RecordingOutcome::KeptCutShort;
    if (!fedToEnd)
        return;
    if (grewWhileFed())
        outcome_ = RecordingOutcome::KeptGrew;
    else
        DeleteFileIfNeeded(stats_.file);
}

// A recorder that closed its file and opened it again to append after the
// reads reached its end: what it added was never processed, so the file must
// not be deleted.
bool ProcessingPipeline::grewWhileFed() {
    const QString file = stats_.file.value_or(QString());
    if (!settings_.prefsDeleteAfterProcessing || file.isEmpty() ||
        QFileInfo(file).size() <= state_.fileReadTo)
        return false;
    appendLine(nativePathOf(file) + QStringLiteral(" grew while it was processed; it is kept"));
    return true;
}

void ProcessingPipeline::DeleteFileIfNeeded(const std::optional<QString> &file) {
    if (!settings_.prefsDeleteAfterProcessing)
        return;
    if (!file || file->isEmpty() || !QFileInfo::exists(*file))
        return;
    const QString nativePath = nativePathOf(*file);
    // While a decode log that was asked for has failed, the recording holds
    // the only lasting copy of its decodes.
    if (host_.decodeLogFailure() != 0) {
        appendLine(
            QStringLiteral("Recordings are not deleted while the decode log cannot be written: kept ") +
            nativePath);
        outcome_ = RecordingOutcome::KeptForLog;
        return;
    }
    // Removing reports failure only by leaving the file in place.
    QFile::remove(*file);
    if (QFileInfo::exists(*file))
        appendLine(QStringLiteral("Could not delete file ") + nativePath);
    else if (settings_.prefsDisplayInfoInDecodeArea)
        appendLine(QStringLiteral("Deleted file ") + nativePath);
}

bool ProcessingPipeline::_FileOpenIQFiles_Action() {
    const SearchParametersClass *params = searchParameters_;
    if (!params || (!params->doLSB && !params->doUSB)) {
        dialogs_.messageBox(QStringLiteral("LSB, USB, or both must be selected"));
        return true;
    }
    if (!params->freqSteps[0] && !params->freqSteps[5]) {
        dialogs_.messageBox(QStringLiteral("x.0 kHz, x.5 kHz, or both must be selected"));
        return true;
    }
    const QStringList files =
        dialogs_.openFiles(QStringLiteral("Select I/Q file(s)"), recordingDialogFilter(), true);
    if (files.isEmpty())
        return true;
    for (const QString &file : files)
        queue_.AddIqFile(file);
    queue_.SortIqFiles();
    return true;
}

bool ProcessingPipeline::feeding() const {
    return host_.feedTimerRunMode() != kTimerOff && recording_.ReadStream && recording_.ReadStream->isOpen();
}

void ProcessingPipeline::stopFeeding() {
    // Calls still open are closed with this recording's clock, never left
    // for the next recording's heartbeats to close under its date.
    endOfData(recordingTimeAt(recording_.startTimestamp, state_.bytesReadSoFar, state_.bytesPerSecond));
    appendLine(stoppedLine(fileNameOf(stats_.file.value_or(QString())), state_.bytesReadSoFar, stats_.seconds,
                           state_.bytesPerSecond));
}

bool ProcessingPipeline::_FileAbortProcessing_Action() {
    const QStringList removed = queue_.iqFilesToOpen();
    queue_.clear(); // first: nothing queued may carry the open calls on
    const bool stopped = feeding();
    if (stopped)
        stopFeeding();
    // An aborted recording was not fed to its end: it is never deleted.
    SendFileDoneToLib(false);
    intake_.setLogging(true);
    host_.setFeedTimerRunMode(kTimerOff);
    queue_.UpdateWindowIqFilesToProcess();
    // What the user stopped is not taken again unless it changes.
    if (stopped && stats_.file)
        tellFinished(*stats_.file, RecordingOutcome::Aborted);
    for (const QString &file : removed)
        tellFinished(file, RecordingOutcome::Aborted);
    return true;
}

} // namespace ale
