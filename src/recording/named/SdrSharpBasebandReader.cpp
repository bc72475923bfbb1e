// SDR# baseband recorder recordings: "HH-MM-SS_<centre>Hz.wav" with a 44-byte
// WAV header. The name gives the time of day and the centre frequency; the
// day comes from the file's creation date (its birth time where the file
// system keeps one, else its modification time), taken as a UTC calendar day
// like every other date of the program. The first sample is byte 44, or the
// start of the "data" chunk where the header's chunks lead to one; the amount
// of sample data is that chunk's size where the header gives one, else the
// file's length.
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
    const std::optional<FwDate> created = creationDate(file);
    if (!created)
        return;            // no day to start from: the recording stays unread
    filelength = h.u32(4); // RIFF size
    samples_per_sec = h.u32(24);
    avg_bytes_per_sec = h.u32(28);
    bits_per_sample = h.u16(34);
    // The header's data size, so that a file cut short is seen as such; the
    // whole file where the header gives none.
    const uint64_t length = streamLength();
    data_len = declaredDataSize(h, length).value_or(length);

    const CalendarFields day = created->fields();
    const FwDate start = FwDate::fromFields(day.year, day.month, day.day, wholeNumberAt(name, 1, 2),
                                            wholeNumberAt(name, 4, 2), wholeNumberAt(name, 7, 2));
    // Between the nine-character time prefix and the "Hz.wav" ending.
    CenterFreq = numberAt(name, 10, name.size() - 15);
    numberSeconds = durationSeconds(static_cast<double>(filelength), static_cast<double>(avg_bytes_per_sec));
    Bandwidth = toInt64(samples_per_sec);
    setStartAndEnd(start);
    if (!moveToFirstSample(riffDataStart(h, 44)))
        return;
    SetTitleInfo(QStringLiteral("SDRSharpBaseband"));
}

} // namespace ale
