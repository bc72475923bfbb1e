#include "recording/vendorchunk/VendorChunk.h"

#include "core/NumberText.h"
#include "recording/RecordingFileClass.h"

namespace ale {

SystemTimeRecord readSystemTime(const ByteView &header, int64_t offset) {
    SystemTimeRecord record;
    record.year = header.u16(offset);
    record.month = header.u16(offset + 2);
    record.day = header.u16(offset + 6); // offset + 4 holds the day of week
    record.hour = header.u16(offset + 8);
    record.minute = header.u16(offset + 10);
    record.second = header.u16(offset + 12);
    return record;
}

FwDate dateOf(const SystemTimeRecord &record) {
    return FwDate::fromFields(record.year, record.month, record.day, record.hour, record.minute,
                              record.second);
}

void setTimesFromSystemTimes(RecordingFileClass &recording, const ByteView &header, int64_t startOffset,
                             bool placeholderDataSize) {
    const FwDate start = dateOf(readSystemTime(header, startOffset));
    const FwDate stop = dateOf(readSystemTime(header, startOffset + 16));
    // Whole seconds on both sides, so the difference is exact; the stop then
    // lands on dt2, moved by the same UTC offset as the start.
    recording.numberSeconds = toInt64(stop.totalSeconds() - start.totalSeconds());
    if (recording.numberSeconds <= 0)
        recording.numberSeconds = durationSeconds(static_cast<double>(recording.data_len),
                                                  static_cast<double>(recording.avg_bytes_per_sec));
    else if (placeholderDataSize)
        recording.promisedSeconds = recording.numberSeconds;
    recording.setStartAndEnd(start);
}

double vendorBytesPerComplexSample(int64_t bitsPerSample) {
    switch (bitsPerSample) {
    case 16: return 4;
    case 32: return 8;
    default: return 6;
    }
}

} // namespace ale
