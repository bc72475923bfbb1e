/*
 * Holds the recordings waiting to be processed and finds out, by opening each file in a
 * short-lived recording model, when it starts and whether it can be used. Adding a file asks the
 * stored reader for its time, then appends path and time together. Sorting rebuilds both lists
 * from one order and is the only change here that runs the refresh hook. After adding, taking or
 * clearing, the caller has to ask for the refresh itself.
 */
#include "queue/RecordingQueue.h"

#include "core/CollectingDialogs.h"
#include "recording/RecordingFileClass.h"

#include <algorithm>
#include <numeric>

namespace ale {

uint64_t startTimeByRecognition(const QString &file, Settings &settings, Dialogs &dialogs,
                                DecodeArea &decodeArea) {
    RecordingFileClass recording(settings, dialogs, decodeArea);
    recording.OpenFile(file);
    return recording.startTimestamp;
}

QString notARecordingReason(const QStringList &messages) {
    return notARecordingText(messages.join(QStringLiteral("; ")));
}

FoundRecording recogniseFoundFile(const QString &file, Settings &settings, Dialogs &dialogs,
                                  DecodeArea &decodeArea) {
    // Declared before the recording, so it outlives the model that was handed it.
    CollectingDialogs quiet(dialogs);
    RecordingFileClass recording(settings, quiet, decodeArea);
    recording.OpenFile(file);
    FoundRecording found;
    found.startTime = recording.startTimestamp;
    found.headerless = recording.recognisedReader == RecorderReader::Gqrx;
    const QStringList messages = quiet.takeMessages();
    const std::optional<QString> problem = recording.unacceptableReason();
    // Messages outweigh the reader: a file that a reader took but that raised one counts as no
    // recording. NotComplete needs a reader, a problem and no message.
    if (!messages.isEmpty() || (problem && !recording.takenByAReader())) {
        found.state = FoundRecording::State::NotARecording;
        found.reason = messages.isEmpty() && problem ? *problem : notARecordingReason(messages);
    } else if (problem) {
        found.state = FoundRecording::State::NotComplete;
        found.reason = *problem;
    }
    return found;
}

// The lambda holds references, so all three objects must outlive the queue.
RecordingQueue::RecordingQueue(Settings &settings, Dialogs &dialogs, DecodeArea &decodeArea)
    : RecordingQueue([&settings, &dialogs, &decodeArea](const QString &file) {
          return startTimeByRecognition(file, settings, dialogs, decodeArea);
      }) {}

RecordingQueue::RecordingQueue(StartTimeReader reader) : reader_(std::move(reader)) {}

void RecordingQueue::AddIqFile(const QString &file) {
    // The unsigned start time is kept unchanged in the signed list.
    const auto startTime = static_cast<int64_t>(reader_ ? reader_(file) : 0);
    append(file, startTime);
}

void RecordingQueue::append(const QString &file, int64_t startTime) {
    timestamps_.reserve(timestamps_.size() + 1); // no half-done append if memory runs out
    // If this throws, no time has been added yet; the push after it has its room reserved.
    files_.append(file);
    timestamps_.push_back(startTime);
}

void RecordingQueue::SortIqFiles() {
    // Sorts positions, not the lists: times 30, 10, 10 give the order 1, 2, 0, so equal times keep
    // their queue order.
    std::vector<std::size_t> order(timestamps_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return timestamps_[a] < timestamps_[b]; });
    QStringList files;
    std::vector<int64_t> timestamps;
    files.reserve(files_.size());
    timestamps.reserve(timestamps_.size());
    for (const std::size_t i : order) {
        files.append(files_[static_cast<qsizetype>(i)]);
        timestamps.push_back(timestamps_[i]);
    }
    files_ = std::move(files);
    timestamps_ = std::move(timestamps);
    UpdateWindowIqFilesToProcess();
}

void RecordingQueue::UpdateWindowIqFilesToProcess() const {
    if (refresh_)
        refresh_();
}

std::optional<QString> RecordingQueue::takeFirst() {
    if (files_.isEmpty())
        return std::nullopt;
    QString file = files_.takeFirst();
    if (!timestamps_.empty())
        timestamps_.erase(timestamps_.begin());
    return file;
}

void RecordingQueue::clear() {
    files_.clear();
    timestamps_.clear();
}

} // namespace ale
