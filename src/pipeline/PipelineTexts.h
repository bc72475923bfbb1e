#pragma once
// The texts the processing pipeline writes: the window title with the
// progress of the recording being fed, and the "Starting file " and
// "Ending file " information lines. Each takes its values as arguments, so
// the layouts can be checked without a window or a clock.

#include "config/Version.h"
#include "core/FwDate.h"
#include "search/SearchParametersClass.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace ale {

inline const QString kProductTitle = QStringLiteral(ALE_PRODUCT_TITLE);

// "Normal  " .. "Range  ", "Smoothing 1  " .. "Smoothing 7  " and
// "Extremely Low  " .. "Very High  " for the tone type, the smoothing type and
// the frequency resolution; a value outside its table adds nothing.
QString processingSettingsSummary(int64_t toneType, int64_t windowType, int64_t freqResolution);

// The summary of the "Starting file " line: the three setting names, then,
// when there are search parameters, the sidebands, the steps, the channel
// count and the band in kHz, followed by three blanks.
QString startingFileSummary(int64_t toneType, int64_t windowType, int64_t freqResolution,
                            const SearchParametersClass *params, int64_t numberOfFrequencyEntries,
                            int64_t lowFreq, int64_t highFreq);

// "Starting file <name> <start> - <end> at <time>   <summary>" (no line end).
QString startingFileLine(const QString &fileName, const std::optional<FwDate> &start,
                         const std::optional<FwDate> &end, const QString &timeNow, const QString &summary);

// "Ending file <name> of length <s> seconds, at <time> processing took <d>
// seconds <speed>x" (no line end); the speed is recording seconds per
// processing second, "INF" when no processing time passed.
QString endingFileLine(const QString &fileName, int64_t seconds, const QString &timeNow,
                       double processingSeconds);

// "<product title> - Processing <name> <percent>% <short date> hh:mm:ss UTC":
// the percentage of the file's bytes fed so far, and the recording time
// reached, the start plus the bytes fed over the bytes fed per second.
QString progressTitle(const QString &fileName, int64_t bytesReadSoFar, int64_t fileSize,
                      uint64_t startTimestamp, int64_t bytesPerSecond);

// "<short date> hh:mm:ss UTC" of a recording time, seconds since 1904-01-01.
QString recordingTimeText(double time);

// "The decodes of <name> up to <time> are in the log already; they are shown
// again but not logged twice" (no line end).
QString alreadyLoggedLine(const QString &fileName, double time);

// "<name> carries on the recording of that name processed before; it is dated
// from <time>, where that one ended" (no line end).
QString continuedLine(const QString &fileName, double time);

// The recording time, seconds since 1904-01-01, at which the samples after
// `bytesFed` bytes begin.
double recordingTimeAt(uint64_t startTimestamp, int64_t bytesFed, int64_t bytesPerSecond);

// Whether a recording starting at `nextStart` (Unix seconds) carries on the
// data that ended at `endOfData` (seconds since 1904-01-01): it starts no
// more than the dead time away from that end, as the next file of a
// continuous recorder does.
bool continuesData(double endOfData, uint64_t nextStart, int64_t deadTimeSeconds);

// "Skipped file <name>: <reason>" (no line end).
QString skippedFileLine(const QString &fileName, const QString &reason);

// The whole seconds in `bytes` (a rate below 1 byte per second counts as 1).
int64_t wholeSeconds(int64_t bytes, int64_t bytesPerSecond);

// "Recording <name> was cut short: <fed> of the <promised> seconds its header
// promised were fed" (no line end); whole seconds of `bytesPerSecond` bytes.
QString cutShortLine(const QString &fileName, int64_t bytesFed, uint64_t promisedBytes,
                     int64_t bytesPerSecond);

// "Processing of file <name> was stopped at <fed> of the <seconds> seconds"
// (no line end): the recording was aborted after `bytesFed` bytes.
QString stoppedLine(const QString &fileName, int64_t bytesFed, int64_t seconds, int64_t bytesPerSecond);

} // namespace ale
