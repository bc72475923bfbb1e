// SDR# recordings: "SDRSharp_YYYYMMDD_HHMMSSZ_<centre>Hz_IQ.wav", a RIFF/WAVE
// file whose "fmt " chunk has an 18-byte body, so the sizes sit at fixed
// offsets and the first sample at byte 46. Date, time and centre frequency
// come from fixed positions of the name; rate, byte rate, bits and sizes
// from the header. Files of the common 44-byte layout, or with more chunks
// before "data", take the data size and the first sample from the "data"
// chunk that the walk finds; the fixed offsets serve every other file.
//
// The duration is the data size over the byte rate. A size the recorder
// never filled in (0 or 0xFFFFFFFF, as it stands until the file is closed)
// or that wrapped past 4 GiB gives way to what the file holds. A file
// without a WAV header is not an SDR# recording, whatever its name says.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/NameText.h"
#include "recording/RecordingFileClass.h"
#include "recording/RiffChunks.h"

namespace ale {

void RecordingFileClass::OpenSdrSharpFile(const QByteArray &header, const QString &name) {
    const ByteView h(header);
    if (!isRiffWave(h)) {
        refuse(QStringLiteral("it has no WAV header"));
        return;
    }
    filelength = riffSize(h);
    samples_per_sec = h.u32(24);
    avg_bytes_per_sec = h.u32(28);
    bits_per_sample = h.u16(34);
    const std::optional<RiffChunk> data = findRiffChunk(h, "data");
    const int64_t firstSample = data ? data->dataOffset : 46;
    data_len = declaredOrFileSize(data ? data->size : h.u32(42), firstSample);

    const FwDate start = FwDate::fromFields(wholeNumberAt(name, 10, 4), wholeNumberAt(name, 14, 2),
                                            wholeNumberAt(name, 16, 2), wholeNumberAt(name, 19, 2),
                                            wholeNumberAt(name, 21, 2), wholeNumberAt(name, 23, 2));
    // The frequency runs from character 27 up to the 9-character "Hz_IQ.wav" ending.
    CenterFreq = numberAt(name, 27, name.size() - 35);
    numberSeconds = durationSeconds(static_cast<double>(data_len), static_cast<double>(avg_bytes_per_sec));
    Bandwidth = toInt64(samples_per_sec);
    setStartAndEnd(start);
    if (!moveToFirstSample(firstSample))
        return;
    SetTitleInfo(QStringLiteral("SDRSharp"));
}

} // namespace ale
