#pragma once
// What the queue window shows in its title: an estimate of the time left to
// process the queued recordings and the rest of the recording being fed, at
// the rate of the recordings finished so far in this run.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace ale {

// The processing totals of the run (Window1.processedFileBytes,
// Window1.processedSeconds, Window1.bytesLeftToProcessInCurrentFile).
struct ProcessingTotals {
    uint64_t processedFileBytes = 0;              // bytes of the recordings finished so far
    int64_t processedSeconds = 0;                 // seconds it took to process them
    uint64_t bytesLeftToProcessInCurrentFile = 0; // of the recording being fed
};

// The queue window's plain title, shown when no estimate can be made.
inline const QString kQueueWindowTitle = QStringLiteral("I/Q Files Awaiting Processing");

// The sum of the files' lengths as the file system reports them (a missing
// file counts 0), wrapping modulo 2^64.
uint64_t queuedBytes(const QStringList &files);

// "Estimated time left: hh:mm" for the bytes still to process at the rate
// processedFileBytes / processedSeconds, or the plain title when there is
// nothing to process or no finished recording to measure the rate by.
// queued: the bytes of the queued files; the current recording's rest is added.
QString queueWindowTitle(uint64_t queued, const ProcessingTotals &totals);

} // namespace ale
