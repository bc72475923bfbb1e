// SDR# recordings: "SDRSharp_YYYYMMDD_HHMMSSZ_<centre>Hz_IQ.wav", a RIFF/WAVE
// file whose "fmt " chunk has an 18-byte body, so the sizes sit at fixed
// offsets and the first sample at byte 46. Date, time and centre frequency
// come from fixed positions of the name; rate, byte rate, bits and sizes
// from the header. Files of the common 44-byte layout, or with more chunks
// before "data", take the data size and the first sample from the "data"
// chunk that the walk finds; the fixed offsets serve every other file.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/NameText.h"
#include "recording/RecordingFileClass.h"
#include "recording/RiffChunks.h"

namespace ale {

void RecordingFileClass::OpenSdrSharpFile(const QByteArray &header, const QString &name) {
    const ByteView h(header);
    filelength = h.u32(4); // RIFF size: the file's length less 8
    samples_per_sec = h.u32(24);
    avg_bytes_per_sec = h.u32(28);
    bits_per_sample = h.u16(34);
    const std::optional<RiffChunk> data = findRiffChunk(h, "data");
    data_len = data ? data->size : h.u32(42);

    const FwDate start = FwDate::fromFields(wholeNumberAt(name, 10, 4), wholeNumberAt(name, 14, 2),
                                            wholeNumberAt(name, 16, 2), wholeNumberAt(name, 19, 2),
                                            wholeNumberAt(name, 21, 2), wholeNumberAt(name, 23, 2));
    // The frequency runs from character 27 up to the 9-character "Hz_IQ.wav" ending.
    CenterFreq = numberAt(name, 27, name.size() - 35);
    // Counted from the RIFF size, so the 38 header bytes it covers count as time.
    numberSeconds = durationSeconds(static_cast<double>(filelength), static_cast<double>(avg_bytes_per_sec));
    Bandwidth = toInt64(samples_per_sec);
    setStartAndEnd(start);
    if (!moveToFirstSample(data ? data->dataOffset : 46))
        return;
    SetTitleInfo(QStringLiteral("SDRSharp"));
}

} // namespace ale
