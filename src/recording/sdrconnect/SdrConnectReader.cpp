// SDRconnect recordings: "SDRconnect_IQ_YYYYMMDD_HHMMSS_<centre>Hz.wav". The
// name gives date, time (UTC) and centre frequency; the header comes in two
// fixed layouts: small files are RIFF/WAVE with a 28-byte JUNK chunk, large
// ones RF64/WAVE with a ds64 chunk in the same place, whose 64-bit data size
// replaces the 32-bit one. Both put "fmt " at 48, "data" at 72 and the first
// sample at byte 80 (plus the "SDR Connect:" data offset). A data size the
// recorder has not filled in yet, or one wrapped past 4 GiB, gives way to
// what the file holds.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/NameText.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"

namespace ale {
namespace {

constexpr int64_t kFirstSample = 80;

struct SdrConnectFormat {
    double sampleRate = 0;
    int64_t bitsPerSample = 0;
    std::optional<uint64_t> dataSize; // as declared; nothing when neither layout matches
    SizeField sizeField = SizeField::Bits32;
};

bool hasLayout(const ByteView &h, const char *container, const char *formAndFirstChunk) {
    return h.fourCC(0) == container && h.text(8, 8) == formAndFirstChunk && h.fourCC(48) == "fmt " &&
           h.fourCC(72) == "data";
}

SdrConnectFormat readFormat(const ByteView &h) {
    SdrConnectFormat format;
    const bool small = hasLayout(h, "RIFF", "WAVEJUNK");
    const bool large = !small && hasLayout(h, "RF64", "WAVEds64");
    if (small || large) {
        format.sampleRate = h.u32(60);
        format.bitsPerSample = h.i16(70);
        format.dataSize = large ? h.u64(28) : uint64_t{h.u32(76)};
        format.sizeField = large ? SizeField::Bits64 : SizeField::Bits32;
    }
    return format;
}

} // namespace

void RecordingFileClass::OpenSDRconnectFile(const QByteArray &header, const QString &name, const QString &) {
    const QStringList fields = name.split(QLatin1Char('_'));
    if (fields.size() != 5 || fields[0] != QLatin1String("SDRconnect") || fields[1] != QLatin1String("IQ"))
        return;
    const QString &date = fields[2];
    const QString &time = fields[3];
    const FwDate start =
        FwDate::fromFields(wholeNumberAt(date, 1, 4), wholeNumberAt(date, 5, 2), wholeNumberAt(date, 7, 2),
                           wholeNumberAt(time, 1, 2), wholeNumberAt(time, 3, 2), wholeNumberAt(time, 5, 2));
    const double centre = readNumber(QStringView(fields[4]));

    const SdrConnectFormat format = readFormat(ByteView(header));
    if (format.dataSize)
        data_len = declaredOrFileSize(*format.dataSize, kFirstSample, format.sizeField);
    filelength = streamLength();
    samples_per_sec = format.sampleRate;
    bits_per_sample = format.bitsPerSample;
    CenterFreq = centre;
    Bandwidth = toInt64(format.sampleRate);
    avg_bytes_per_sec = toUInt64Saturating(format.sampleRate * bytesPerComplexSample(format.bitsPerSample));
    numberSeconds = durationSeconds(static_cast<double>(data_len), static_cast<double>(avg_bytes_per_sec));
    setStartAndEnd(start);
    if (!moveToFirstSample(kFirstSample, kOffsetSdrConnect))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
}

} // namespace ale
