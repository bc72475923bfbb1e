#pragma once
// What the readers of WAV recordings with vendor chunks (RF Space, Perseus,
// ELAD, Studio1, Studio1 Format 2) share: the SYSTEMTIME start and stop
// records, the "data" chunk id check, the byte-rate factor and lengths
// behind a header.

#include "core/ByteView.h"
#include "core/FwDate.h"

#include <cstdint>

namespace ale {

class RecordingFileClass;

// The parts of a Windows SYSTEMTIME record (16 bytes, eight little-endian
// 16-bit fields: year, month, day of week, day, hour, minute, second,
// milliseconds) that a recording's times use.
struct SystemTimeRecord {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
};

SystemTimeRecord readSystemTime(const ByteView &header, int64_t offset);

// The record's calendar parts as a date, read as UTC; parts out of range
// roll over into the next field.
FwDate dateOf(const SystemTimeRecord &record);

// Sets dt1, dt2, startTimestamp and endTimestamp from the start record at
// startOffset and the stop record right behind it, both moved by
// prefsUtcOffset hours, and numberSeconds to the stop minus the start in
// whole seconds. A stop record at or before the start (all zeros, as a
// recorder that never closed its file leaves it, among them) gives way to
// the duration the data gives, data_len over avg_bytes_per_sec, which must
// be set, and the end to the start plus that duration. Where the header's
// data size is a placeholder (placeholderDataSize), a stop after the start
// is what the data must reach: promisedSeconds.
void setTimesFromSystemTimes(RecordingFileClass &recording, const ByteView &header, int64_t startOffset,
                             bool placeholderDataSize);

// Bytes of one complex sample as these recorders' byte rates count them: 4
// for 16 bits, 8 for 32 bits and 6 for any other width.
double vendorBytesPerComplexSample(int64_t bitsPerSample);

} // namespace ale
