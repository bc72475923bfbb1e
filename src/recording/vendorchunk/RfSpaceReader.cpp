// RF Space recordings: RIFF/WAVE with the start and stop as SYSTEMTIME
// records at 46 and 62, the centre frequency at 78 and the bandwidth at 90.
// Kind 2 has an 18-byte format chunk and a 72-byte "auxi" chunk at 38, with
// the data size at 122; kind 1 has its "data" chunk at 36 (size at 40) and
// carries the same values at the same places. The first sample is taken at
// byte 158 (156 for 24-bit samples of kind 2), whatever the chunk sizes say.
// A data or RIFF size left at 0 or 0xFFFFFFFF, or wrapped past 4 GiB, gives
// way to what the file holds, and the stop is then what the data must reach;
// a stop record at or before the start (all zeros among them) gives way to
// the data size's duration.
#include "core/ByteView.h"
#include "recording/RecordingFileClass.h"
#include "recording/vendorchunk/VendorChunk.h"

namespace ale {
namespace {

int64_t rfSpaceFirstSample(int64_t kind, int64_t bitsPerSample) {
    return kind == 2 && bitsPerSample == 24 ? 156 : 158;
}

} // namespace

void RecordingFileClass::OpenRfSpaceFile(const QByteArray &header, int64_t kind) {
    const ByteView h(header);
    filelength = riffSize(h);
    samples_per_sec = h.u32(24);
    avg_bytes_per_sec = h.u32(28);
    bits_per_sample = h.u16(34);
    // Kind 2's "data" chunk stands at 118; kind 1's at 36 counts the values at its head too.
    const int64_t sizeAt = kind == 2 ? 122 : 40;
    const uint32_t dataSize = h.u32(sizeAt);
    data_len = declaredOrFileSize(dataSize, sizeAt + 4);
    CenterFreq = h.u32(78);
    Bandwidth = h.u32(90);
    setTimesFromSystemTimes(*this, h, 46, isPlaceholderSize(dataSize, sizeAt + 4));
    if (!moveToFirstSample(rfSpaceFirstSample(kind, bits_per_sample)))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
}

} // namespace ale
