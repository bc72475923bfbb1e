// Gqrx recordings: "gqrx_YYYYMMDD_HHMMSS_<centre>_<rate>_fc.raw" (or
// ".sigmf-data"). Every value comes from the name and the file's length; the
// values are 32 bits wide, two per complex sample. Gqrx writes headerless
// I/Q from the very first byte, so a file that does not begin with "RIFF" is
// read from byte 0; a Gqrx-named WAV file is read from byte 46.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/NameText.h"
#include "recording/RecordingFileClass.h"

namespace ale {

void RecordingFileClass::OpenGqrxFile(const QByteArray &header, const QString &name) {
    const QStringList fields = name.split(QLatin1Char('_'));
    if (fields.size() != 6) {
        refuse(QStringLiteral("its name does not have the six fields of a Gqrx recording's name"));
        return;
    }
    const QString &date = fields[1];
    const QString &time = fields[2];

    filelength = streamLength();
    samples_per_sec = readNumber(QStringView(fields[4]));
    avg_bytes_per_sec = toUInt64Saturating(samples_per_sec * 8.0);
    bits_per_sample = 32;
    data_len = filelength; // the whole file

    const FwDate start =
        FwDate::fromFields(wholeNumberAt(date, 1, 4), wholeNumberAt(date, 5, 2), wholeNumberAt(date, 7, 2),
                           wholeNumberAt(time, 1, 2), wholeNumberAt(time, 3, 2), wholeNumberAt(time, 5, 2));
    CenterFreq = readNumber(QStringView(fields[3]));
    numberSeconds = durationSeconds(static_cast<double>(filelength), static_cast<double>(avg_bytes_per_sec));
    Bandwidth = toInt64(samples_per_sec);
    setStartAndEnd(start);

    const bool wavWrapped = ByteView(header).fourCC(0) == "RIFF";
    if (!moveToFirstSample(wavWrapped ? 46 : 0))
        return;
    SetTitleInfo(QStringLiteral("Gqrx"));
}

} // namespace ale
