// SDR Console recordings. Both kinds carry their metadata as name="value"
// entries in the header text (see SdrConsoleText.h); the sample format, rate,
// centre and start come from there, never from the format chunk.
//
// WAV: RIFF/WAVE whose "auxi" chunk (id at 38, body at 46) holds the text;
// the "data" chunk follows it and gives the amount of sample data, and its
// data is the first sample, whatever padding stands between text and chunk.
// RF64: the text lies within the first 6,000 bytes; the sample data is taken
// to be everything after the first 3,000 bytes, or as much as the ds64
// chunk's 64-bit data size says where the file is RF64 with that chunk (so a
// recording cut short is seen as such), and the first sample stands a fixed
// distance after the first zero unit that ends the text.
//
// Both add the "SDR Radio:" data offset to the first sample's position.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"
#include "recording/sdrconsole/SdrConsoleText.h"

namespace ale {
namespace {

constexpr int64_t kRf64FirstSampleAfterZero = 34;
constexpr uint64_t kRf64HeaderBytes = 3000;

// The 64-bit data size of an RF64/WAVE header's "ds64" chunk (at 12, the
// size at 28); 0, which stands for none, when the header has no such chunk.
uint64_t rf64DataSize(const ByteView &h) {
    const bool ds64 =
        h.contains(0, 36) && h.fourCC(0) == "RF64" && h.fourCC(8) == "WAVE" && h.fourCC(12) == "ds64";
    return ds64 ? h.u64(28) : 0;
}

// Sets every field both kinds take from the header text; data_len must be set.
void storeValues(RecordingFileClass &rec, const SdrConsoleValues &values) {
    rec.bits_per_sample = values.bitsPerSample;
    rec.avg_bytes_per_sec = values.bytesPerSecond;
    rec.CenterFreq = values.centreHz;
    rec.samples_per_sec = values.sampleRate;
    rec.Bandwidth = toInt64(values.sampleRate * 0.8);
    rec.numberSeconds = sdrConsoleDuration(rec.data_len, values.sampleRate, values.bitsPerSample);
    rec.setStartAndEnd(FwDate::fromUnix(static_cast<double>(values.startUnix)));
}

} // namespace

void RecordingFileClass::OpenSdrRadioFile(const QByteArray &header, int64_t auxiSize) {
    const ByteView h(header);
    // The "data" chunk id and size must lie inside the block: a size that
    // points past it is as bad as a wrong id.
    const int64_t dataChunk = auxiSize + 46;
    if (!hasDataChunkAt(h, dataChunk, 8))
        return;
    data_len = declaredOrFileSize(h.u32(dataChunk + 4), dataChunk + 8);
    const QString text = sdrConsoleWavText(h, auxiSize);
    storeValues(*this, sdrConsoleValues(text));
    if (!moveToFirstSample(dataChunk + 8, kOffsetSdrRadio))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
    SetTitleInfo(QStringLiteral("SDR Console"));
}

void RecordingFileClass::OpenSdrRadio64File(const QByteArray &header) {
    const ByteView h(header);
    const QString text = sdrConsoleRf64Text(h);
    const int64_t zeroOffset = sdrConsoleZeroOffset(h);
    data_len = declaredOrFileSize(rf64DataSize(h), kRf64HeaderBytes, SizeField::Bits64);
    storeValues(*this, sdrConsoleValues(text));
    if (!moveToFirstSample(zeroOffset + kRf64FirstSampleAfterZero, kOffsetSdrRadio))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
    SetTitleInfo(QStringLiteral("SDR Console RF64"));
}

} // namespace ale
