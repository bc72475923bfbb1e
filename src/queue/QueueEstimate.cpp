/*
 * Sums the file sizes and turns them, with the measured byte rate, into the title's hours and
 * minutes.
 */
#include "queue/QueueEstimate.h"

#include "core/NumberText.h"

#include <QFileInfo>

namespace ale {

uint64_t queuedBytes(const QStringList &files) {
    uint64_t sum = 0;
    for (const QString &file : files) {
        const qint64 size = QFileInfo(file).size();
        if (size > 0)
            sum += static_cast<uint64_t>(size);
    }
    return sum;
}

QString queueWindowTitle(uint64_t queued, const ProcessingTotals &totals) {
    const uint64_t sum = queued + totals.bytesLeftToProcessInCurrentFile;
    // As a signed number, a sum of 2^63 or more is negative, so it gets the plain title just as
    // zero does.
    if (static_cast<int64_t>(sum) < 1 || totals.processedFileBytes < 1 || totals.processedSeconds <= 0)
        return kQueueWindowTitle;
    const double rate =
        static_cast<double>(totals.processedFileBytes) / static_cast<double>(totals.processedSeconds);
    if (!(rate > 0))
        return kQueueWindowTitle;
    // For example, 1,500,000 bytes at 200 bytes per second take 125 minutes: 2 hours, and 125 -
    // 120 = 5 minutes, shown as 02:05.
    const double minutes = static_cast<double>(sum) / rate / 60.0;
    const int64_t hours = toInt64(minutes / 60.0);
    const int64_t remaining = toInt64(minutes - static_cast<double>(hours) * 60.0);
    return QStringLiteral("Estimated time left: ") + formatNumber(static_cast<double>(hours), "00") +
           QLatin1Char(':') + formatNumber(static_cast<double>(remaining), "00");
}

} // namespace ale
