// RF Space recordings: RIFF/WAVE with the start and stop as SYSTEMTIME
// records at 46 and 62, the centre frequency at 78 and the bandwidth at 90.
// Kind 2 has an 18-byte format chunk and a 72-byte "auxi" chunk at 38, with
// the data size at 122; kind 1 has its "data" chunk at 36 (size at 40) and
// carries the same values at the same places. The first sample is taken at
// byte 158 (156 for 24-bit samples of kind 2), whatever the chunk sizes say.
// A stop record at or before the start (or all zeros, as a recorder that
// never closed its file leaves it) gives way to the data size's duration.
#include "core/ByteView.h"
#include "recording/RecordingFileClass.h"
#include "recording/vendorchunk/VendorChunk.h"

namespace ale {
namespace {

constexpr uint64_t kHeaderAllowance = 100; // taken off the file length when no data size is given

int64_t rfSpaceFirstSample(int64_t kind, int64_t bitsPerSample) {
    return kind == 2 && bitsPerSample == 24 ? 156 : 158;
}

} // namespace

void RecordingFileClass::OpenRfSpaceFile(const QByteArray &header, int64_t kind) {
    const ByteView h(header);
    filelength = h.u32(4);
    samples_per_sec = h.u32(24);
    avg_bytes_per_sec = h.u32(28);
    bits_per_sample = h.u16(34);
    data_len = kind == 2 ? h.u32(122) : h.u32(40);
    if (filelength == 0)
        filelength = streamLength();
    if (data_len == 0)
        data_len = bytesBeyond(filelength, kHeaderAllowance);
    CenterFreq = h.u32(78);
    Bandwidth = h.u32(90);
    const FwDate start = setTimesFromSystemTimes(*this, h, 46);
    // A stop at or before the start (an all-zero stop record among them): the
    // duration comes from the data size, and the end from the duration.
    if (numberSeconds <= 0) {
        numberSeconds =
            durationSeconds(static_cast<double>(data_len), static_cast<double>(avg_bytes_per_sec));
        setStartAndEnd(start);
    }
    if (!moveToFirstSample(rfSpaceFirstSample(kind, bits_per_sample)))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
}

} // namespace ale
