// SDR++ baseband recordings: "baseband_<centre>Hz_HH-MM-SS_DD-MM-YYYY.wav"
// with a 44-byte WAV header. Time, date and centre frequency come from the
// name, the sample rate from the header; samples run from byte 44 (or the
// start of the "data" chunk where the header's chunks lead to one) plus the
// "SDR++:" data offset. The amount of sample data is the "data" chunk's size
// where the header gives one (and not a placeholder or a size wrapped past
// 4 GiB), else what the file holds from the first sample on.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/NameText.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"
#include "recording/RiffChunks.h"

namespace ale {
namespace {

// SDR++ records 16-bit samples by default but can also write 8-bit, 32-bit
// integer and 32-bit float ones. Taking every recording as 16-bit would feed
// the others as noise (and, with deletion on, delete them unprocessed), so a
// real WAV header's bits per sample is used; anything else counts as 16-bit.
int64_t sdrppBitsPerSample(const ByteView &header) {
    if (header.fourCC(0) != "RIFF" || header.text(8, 8) != "WAVEfmt ")
        return 16;
    return header.u16(34);
}

} // namespace

void RecordingFileClass::OpenSdrppFile(const QByteArray &header, const QString &name) {
    const QStringList fields = name.split(QLatin1Char('_'));
    if (fields.size() != 4) {
        refuse(QStringLiteral("its name does not have the four fields of an SDR++ recording's name"));
        return;
    }
    const QString &time = fields[2];
    const QString &date = fields[3];

    filelength = streamLength();
    const ByteView view(header);
    samples_per_sec = view.u32(24);
    bits_per_sample = sdrppBitsPerSample(view);
    avg_bytes_per_sec =
        toUInt64Saturating(samples_per_sec * 2.0 * static_cast<double>(bits_per_sample) / 8.0);
    // The header's data size, so that a file cut short is seen as such; what
    // the file holds where the header gives none.
    const std::optional<RiffChunk> data = findRiffChunk(view, "data");
    const int64_t firstSample = data ? data->dataOffset : 44;
    data_len = declaredOrFileSize(data ? data->size : 0, firstSample);

    const FwDate start =
        FwDate::fromFields(wholeNumberAt(date, 7, 4), wholeNumberAt(date, 4, 2), wholeNumberAt(date, 1, 2),
                           wholeNumberAt(time, 1, 2), wholeNumberAt(time, 4, 2), wholeNumberAt(time, 7, 2));
    CenterFreq = readNumber(QStringView(fields[1])); // a unit after the number is ignored
    numberSeconds = durationSeconds(static_cast<double>(filelength), static_cast<double>(avg_bytes_per_sec));
    Bandwidth = toInt64(samples_per_sec);
    setStartAndEnd(start);
    if (!moveToFirstSample(firstSample, kOffsetSdrpp))
        return;
    SetTitleInfo(QStringLiteral("SDR++"));
}

} // namespace ale
