// SDR++ baseband recordings: "baseband_<centre>Hz_HH-MM-SS_DD-MM-YYYY.wav"
// with a 44-byte WAV header. Time, date and centre frequency come from the
// name, the sample rate from the header; samples are taken as 16-bit I/Q
// from byte 44 plus the "SDR++:" data offset.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/NameText.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"

namespace ale {

void RecordingFileClass::OpenSdrppFile(const QByteArray &header, const QString &name) {
    const QStringList fields = name.split(QLatin1Char('_'));
    if (fields.size() != 4)
        return;
    const QString &time = fields[2];
    const QString &date = fields[3];

    filelength = streamLength();
    samples_per_sec = ByteView(header).u32(24);
    avg_bytes_per_sec = toUInt64Saturating(samples_per_sec * 4.0);
    bits_per_sample = 16;
    data_len = filelength; // the whole file, header included

    const FwDate start = FwDate::fromFields(wholeNumberAt(date, 7, 4), wholeNumberAt(date, 4, 2),
                                            wholeNumberAt(date, 1, 2), wholeNumberAt(time, 1, 2),
                                            wholeNumberAt(time, 4, 2), wholeNumberAt(time, 7, 2));
    CenterFreq = readNumber(QStringView(fields[1])); // a unit after the number is ignored
    numberSeconds = durationSeconds(static_cast<double>(filelength), static_cast<double>(avg_bytes_per_sec));
    Bandwidth = toInt64(samples_per_sec);
    setStartAndEnd(start);
    if (!moveToFirstSample(44, kOffsetSdrpp))
        return;
    SetTitleInfo(QStringLiteral("SDR++"));
}

} // namespace ale
