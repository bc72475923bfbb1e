/*
 * Builds the wording of the pipeline's title and information lines, and does the small sums that
 * turn byte counts into seconds and recording times. The functions keep no state, so they can be
 * called in any order. Two time scales meet here: start stamps arrive as Unix seconds, while times
 * passed on as doubles count from 1904. recordingTimeAt makes the crossing, and the pipeline uses
 * its result both to date decoded blocks and to fill these texts. Line ends are left to the
 * pipeline's appendLine.
 */
#include "pipeline/PipelineTexts.h"

#include "ale/MessageFormats.h"
#include "core/NumberText.h"
#include "search/FrequencyList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ale {
namespace {

// The entry of a table whose first element stands for `first`, or "".
template <std::size_t N>
QString tableName(const std::array<const char *, N> &names, int64_t value, int64_t first) {
    const int64_t index = value - first;
    // Both ends are checked before the cast, since a negative index would become a huge unsigned
    // one.
    if (value < first || index >= static_cast<int64_t>(N))
        return QString();
    // The two blanks travel with the name, so the callers can join names without separators and a
    // missing one leaves no gap.
    return QString::fromLatin1(names[static_cast<std::size_t>(index)]) + QStringLiteral("  ");
}

QString twoDigits(int value) { return formatNumber(value, "00"); }

} // namespace

int64_t wholeSeconds(int64_t bytes, int64_t bytesPerSecond) {
    // Clamping the rate to 1 prevents a division by zero, and a negative byte count gives 0. The
    // division rounds down: 250 bytes at 100 per second are 2 seconds.
    return std::max<int64_t>(0, bytes) / std::max<int64_t>(1, bytesPerSecond);
}

QString processingSettingsSummary(int64_t toneType, int64_t windowType, int64_t freqResolution) {
    static constexpr std::array<const char *, 6> kTones{"Normal",  "Closest",  "Maximum",
                                                        "Average", "Weighted", "Range"};
    static constexpr std::array<const char *, 7> kWindows{"Smoothing 1", "Smoothing 2", "Smoothing 3",
                                                          "Smoothing 4", "Smoothing 5", "Smoothing 6",
                                                          "Smoothing 7"};
    static constexpr std::array<const char *, 6> kResolutions{"Extremely Low", "Very Low", "Low",
                                                              "Medium",        "High",     "Very High"};
    // Resolutions count from -3, so -3 is the first name, 0 is "Medium" and 2 is "Very High"; 3
    // gives nothing.
    return tableName(kTones, toneType, 0) + tableName(kWindows, windowType, 0) +
           tableName(kResolutions, freqResolution, -3);
}

QString startingFileSummary(int64_t toneType, int64_t windowType, int64_t freqResolution,
                            const SearchParametersClass *params, int64_t numberOfFrequencyEntries,
                            int64_t lowFreq, int64_t highFreq) {
    QString summary = processingSettingsSummary(toneType, windowType, freqResolution);
    if (const std::optional<QString> search =
            searchSummaryText(params, numberOfFrequencyEntries, lowFreq, highFreq))
        summary += *search + QStringLiteral("   ");
    return summary;
}

QString startingFileLine(const QString &fileName, const std::optional<FwDate> &start,
                         const std::optional<FwDate> &end, const QString &timeNow, const QString &summary) {
    return QStringLiteral("Starting file ") + fileName + QLatin1Char(' ') + OurFormatDate(start) +
           QStringLiteral(" - ") + OurFormatDate(end) + QStringLiteral(" at ") + timeNow +
           QStringLiteral("   ") + summary;
}

QString endingFileLine(const QString &fileName, int64_t seconds, const QString &timeNow,
                       double processingSeconds) {
    // The processing time is a difference of two clock readings, so it can be zero, or negative if
    // the clock was set back; both count as infinitely fast. 3600 seconds processed in 120 give a
    // speed of 30.
    const double speed = processingSeconds > 0 ? static_cast<double>(seconds) / processingSeconds
                                               : std::numeric_limits<double>::infinity();
    return QStringLiteral("Ending file ") + fileName + QStringLiteral(" of length ") + decimalText(seconds) +
           QStringLiteral(" seconds, at ") + timeNow + QStringLiteral(" processing took ") +
           defaultNumberText(processingSeconds) + QStringLiteral(" seconds ") + formatNumber(speed, "##.00") +
           QLatin1Char('x');
}

double recordingTimeAt(uint64_t startTimestamp, int64_t bytesFed, int64_t bytesPerSecond) {
    const double start = static_cast<double>(startTimestamp) + kUnixTo1904;
    // Without a usable rate the bytes say nothing about time, so the start itself is returned.
    if (bytesPerSecond <= 0)
        return start;
    // Fractions are kept, unlike in wholeSeconds: 48000 bytes at 192000 per second add 0.25.
    return start + static_cast<double>(bytesFed) / static_cast<double>(bytesPerSecond);
}

bool continuesData(double endOfData, uint64_t nextStart, int64_t deadTimeSeconds) {
    if (nextStart == 0)
        return false; // no start time known
    const double start = static_cast<double>(nextStart) + kUnixTo1904;
    // The distance counts in both directions, so a small overlap joins as well as a gap, and the
    // limit is included: with a dead time of 10, a start 10 seconds off joins and one 11 off does
    // not.
    return std::fabs(start - endOfData) <= static_cast<double>(deadTimeSeconds);
}

QString skippedFileLine(const QString &fileName, const QString &reason) {
    return QStringLiteral("Skipped file ") + fileName + QStringLiteral(": ") + reason;
}

QString cutShortLine(const QString &fileName, int64_t bytesFed, uint64_t promisedBytes,
                     int64_t bytesPerSecond) {
    // The rate is raised to at least 1 before the cast, as a negative one would turn into an
    // enormous divisor. Both figures round down, so a shortfall of under a second can show the
    // same number twice.
    const uint64_t promised = promisedBytes / static_cast<uint64_t>(std::max<int64_t>(1, bytesPerSecond));
    return QStringLiteral("Recording ") + fileName + QStringLiteral(" was cut short: ") +
           decimalText(wholeSeconds(bytesFed, bytesPerSecond)) + QStringLiteral(" of the ") +
           QString::number(promised) + QStringLiteral(" seconds its header promised were fed");
}

QString stoppedLine(const QString &fileName, int64_t bytesFed, int64_t seconds, int64_t bytesPerSecond) {
    return QStringLiteral("Processing of file ") + fileName + QStringLiteral(" was stopped at ") +
           decimalText(wholeSeconds(bytesFed, bytesPerSecond)) + QStringLiteral(" of the ") +
           decimalText(seconds) + QStringLiteral(" seconds");
}

QString progressTitle(const QString &fileName, int64_t bytesReadSoFar, int64_t fileSize,
                      uint64_t startTimestamp, int64_t bytesPerSecond) {
    // Multiplying as doubles avoids integer overflow, and an empty file shows 0. The pipeline
    // never adds the short last block to the bytes fed.
    const double percent =
        fileSize > 0 ? static_cast<double>(bytesReadSoFar) * 100.0 / static_cast<double>(fileSize) : 0.0;
    return kProductTitle + QStringLiteral(" - Processing ") + fileName + QLatin1Char(' ') +
           formatNumber(percent, "###.0") + QStringLiteral("% ") +
           recordingTimeText(recordingTimeAt(startTimestamp, bytesReadSoFar, bytesPerSecond));
}

QString recordingTimeText(double time) {
    const FwDate date(time);
    const CalendarFields c = date.fields();
    return date.shortDateText() + QLatin1Char(' ') + twoDigits(c.hour) + QLatin1Char(':') +
           twoDigits(c.minute) + QLatin1Char(':') + twoDigits(c.second) + QStringLiteral(" UTC");
}

QString alreadyLoggedLine(const QString &fileName, double time) {
    // The limit is inclusive: the pipeline logs again only from the first block whose time is
    // greater than this one.
    return QStringLiteral("The decodes of ") + fileName + QStringLiteral(" up to ") +
           recordingTimeText(time) +
           QStringLiteral(" are in the log already; they are shown again but not logged twice");
}

QString continuedLine(const QString &fileName, double time) {
    return fileName +
           QStringLiteral(" carries on the recording of that name processed before; it is dated from ") +
           recordingTimeText(time) + QStringLiteral(", where that one ended");
}

} // namespace ale
