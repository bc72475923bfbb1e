// SDR# baseband recorder recordings: "HH-MM-SS_<centre>Hz.wav" with a 44-byte
// WAV header. The name gives the time of day and the centre frequency; the
// day comes from the file's creation date (its birth time where the file
// system keeps one, else its modification time), taken as a UTC calendar day
// like every other date of the program. The first sample is byte 44, or the
// start of the "data" chunk where the header's chunks lead to one; the amount
// of sample data is that chunk's size where the header gives one (and not a
// placeholder or a size wrapped past 4 GiB), else what the file holds. The
// duration is the amount of sample data over the byte rate. A file without a
// WAV header is not such a recording, whatever its name says.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/NameText.h"
#include "recording/RecordingFileClass.h"
#include "recording/RiffChunks.h"

#include <QDateTime>
#include <QFileInfo>

namespace ale {
namespace {

std::optional<FwDate> creationDate(const QString &path) {
    const QFileInfo info(path);
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.lastModified();
    if (!created.isValid())
        return std::nullopt;
    return FwDate::fromUnix(static_cast<double>(created.toMSecsSinceEpoch()) / 1000.0);
}

} // namespace

void RecordingFileClass::OpenSdrSharpBasebandRecorderFile(const QByteArray &header, const QString &name,
                                                          const QString &file) {
    const ByteView h(header);
    if (!isRiffWave(h)) {
        refuse(QStringLiteral("it has no WAV header"));
        return;
    }
    const std::optional<FwDate> created = creationDate(file);
    if (!created) {
        refuse(QStringLiteral("the file system gives no creation date to take its day from"));
        return;
    }
    filelength = riffSize(h);
    samples_per_sec = h.u32(24);
    avg_bytes_per_sec = h.u32(28);
    bits_per_sample = h.u16(34);
    const std::optional<RiffChunk> data = findRiffChunk(h, "data");
    const int64_t firstSample = data ? data->dataOffset : 44;
    // Without a "data" chunk in the header, the samples run to the end of the file.
    data_len = declaredOrFileSize(data ? data->size : 0, firstSample);

    const CalendarFields day = created->fields();
    const FwDate start = FwDate::fromFields(day.year, day.month, day.day, wholeNumberAt(name, 1, 2),
                                            wholeNumberAt(name, 4, 2), wholeNumberAt(name, 7, 2));
    // Between the nine-character time prefix and the "Hz.wav" ending.
    CenterFreq = numberAt(name, 10, name.size() - 15);
    numberSeconds = durationSeconds(static_cast<double>(data_len), static_cast<double>(avg_bytes_per_sec));
    Bandwidth = toInt64(samples_per_sec);
    setStartAndEnd(start);
    if (!moveToFirstSample(firstSample))
        return;
    SetTitleInfo(QStringLiteral("SDRSharpBaseband"));
}

} // namespace ale
