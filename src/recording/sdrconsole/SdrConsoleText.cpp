/*
 * Turns an SDR Console header block into the numbers the two readers store. A text function first
 * flattens the block into a string, sdrConsoleValues then looks up each key in it, and
 * sdrConsoleDuration works on the converted rate and width. The functions share no state, and
 * missing input yields zeros or a fallback, not an error.
 */
#include "recording/sdrconsole/SdrConsoleText.h"

#include "core/NumberText.h"
#include "recording/RecordingFileClass.h"

#include <algorithm>

namespace ale {
namespace {

constexpr int64_t kTextStart = 44;
constexpr int64_t kRf64TextLast = 5998;
constexpr int64_t kZeroSearchFirst = 576;
constexpr int64_t kZeroSearchLast = 5076;
constexpr int64_t kNoZeroUnit = 1044;
// Characters after a key that are read; a longer value is cut.
constexpr qsizetype kValueChars = 15;

// The last even offset whose 16-bit unit lies wholly inside the block.
int64_t lastWholeUnit(const ByteView &header) {
    // A 7-byte block gives 4, an 8-byte one 6; below two bytes, -1 keeps the callers' loops from
    // running.
    const auto size = static_cast<int64_t>(header.size());
    return size < 2 ? -1 : (size - 2) & ~int64_t{1};
}

} // namespace

QString sdrConsoleWavText(const ByteView &header, int64_t auxiSize) {
    const int64_t last = std::min(kTextStart + std::max<int64_t>(auxiSize, 0), lastWholeUnit(header));
    QString text;
    for (int64_t offset = kTextStart; offset <= last; offset += 2)
        text.append(QChar(header.u16(offset)));
    return text;
}

QString sdrConsoleRf64Text(const ByteView &header) {
    const int64_t last = std::min(kRf64TextLast, static_cast<int64_t>(header.size()) - 1);
    QString text;
    for (int64_t offset = kTextStart; offset <= last; offset += 2)
        text.append(QChar(header.u8(offset)));
    return text;
}

double sdrConsoleValue(const QString &text, QStringView name) {
    const QString key = name.toString() + QLatin1Char('"');
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return 0;
    // Reading starts behind the opening quote, which is part of the key.
    return readNumber(QStringView(text).mid(at + key.size(), kValueChars));
}

SdrConsoleValues sdrConsoleValues(const QString &text) {
    SdrConsoleValues v;
    v.bitsPerSample = toInt64(sdrConsoleValue(text, u"BitsPerSample="));
    v.bytesPerSecond = toUInt64Saturating(sdrConsoleValue(text, u"BytesPerSecond="));
    v.centreHz = sdrConsoleValue(text, u"RadioCenterFreq=");
    v.sampleRate = sdrConsoleValue(text, u"SampleRate=");
    v.startUnix = toUInt64Saturating(sdrConsoleValue(text, u"UTCSeconds="));
    // Needs the rate and width set above: 2,000,000 samples per second at 16 bits give 8,000,000.
    if (v.bytesPerSecond == 0)
        v.bytesPerSecond = toUInt64Saturating(v.sampleRate * bytesPerComplexSample(v.bitsPerSample));
    return v;
}

int64_t sdrConsoleZeroOffset(const ByteView &header) {
    const int64_t last = std::min(kZeroSearchLast, lastWholeUnit(header));
    for (int64_t offset = kZeroSearchFirst; offset <= last; offset += 2)
        if (header.u16(offset) == 0)
            return offset;
    // The RF64 reader adds 34 to this, so the first sample is then taken at 1,078 before the data
    // offset.
    return kNoZeroUnit;
}

int64_t sdrConsoleDuration(uint64_t dataBytes, double sampleRate, int64_t bitsPerSample) {
    // Bytes over samples per second is too large by the bytes per sample, hence the second
    // division: 10,000,000 bytes at 2,000,000 and 16 bits give 5, then 1.
    const int64_t seconds = durationSeconds(static_cast<double>(dataBytes), sampleRate);
    const double perComplexSample = bytesPerComplexSample(bitsPerSample);
    if (perComplexSample == 0)
        return seconds;
    return toInt64(static_cast<double>(seconds) / perComplexSample);
}

} // namespace ale
