#pragma once
// The SDR Console header text: the recording's metadata as name="value"
// entries, stored as 16-bit little-endian units in the header. WAV files
// keep them in the "auxi" chunk, RF64 files somewhere in their first 6,000
// bytes. Pure functions over the header block; none reads outside it.

#include "core/ByteView.h"

#include <QString>
#include <QStringView>
#include <cstdint>

namespace ale {

// The WAV header text: one character per unit at the even offsets 44 up to
// auxiSize + 44 (the upper half of the chunk size, then the chunk body),
// zero units included. Ends at the last whole unit of the block.
QString sdrConsoleWavText(const ByteView &header, int64_t auxiSize);

// The RF64 header text: one character per byte at the even offsets 44 to
// 5,998 (the low bytes of units stored from an even offset), ending at the
// end of a shorter block.
QString sdrConsoleRf64Text(const ByteView &header);

// The number written after name="" (name given with its equals sign, e.g.
// "SampleRate="): the first occurrence of name + '"' in the text, then at
// most 15 characters read as a decimal number. 0 when the name is absent or
// no number follows.
double sdrConsoleValue(const QString &text, QStringView name);

// The five values the readers take from the header text, converted for
// their fields. A missing or zero byte rate is derived from the rate and the
// width (16, 24 or 32 bits; 0 for another width).
struct SdrConsoleValues {
    int64_t bitsPerSample = 0;   // "BitsPerSample=", truncated
    uint64_t bytesPerSecond = 0; // "BytesPerSecond=", truncated
    double centreHz = 0;         // "RadioCenterFreq="
    double sampleRate = 0;       // "SampleRate="
    uint64_t startUnix = 0;      // "UTCSeconds=", truncated; before the UTC offset
};
SdrConsoleValues sdrConsoleValues(const QString &text);

// The byte offset of the first 16-bit unit equal to 0 at the even offsets
// 576 to 5,076 that lie wholly inside the block; 1,044 when there is none.
// The first sample stands a fixed distance after it.
int64_t sdrConsoleZeroOffset(const ByteView &header);

// Whole seconds of sample data: data bytes / sample rate, truncated, then
// divided by the bytes per complex sample of 16, 24 and 32 bits and
// truncated again (another width keeps the first quotient). 0 for a rate
// that is not positive.
int64_t sdrConsoleDuration(uint64_t dataBytes, double sampleRate, int64_t bitsPerSample);

} // namespace ale
