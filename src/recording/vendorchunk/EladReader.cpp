// ELAD recordings: RIFF/WAVE with a 16-byte format chunk followed by an
// "auxi" chunk (start and stop SYSTEMTIME records at 44 and 60, centre
// frequency at 76, bandwidth at 88), an "elad" chunk and the "data" chunk,
// one right after the other with no pad bytes. The sample data runs from
// behind the "data" chunk's head for the chunk's size, or to the end of the
// file where that size is a placeholder (declaredOrFileSize), so a recording
// cut short is seen as such (against its stop where the size is a
// placeholder); the first sample moves by the "Elad:" data offset. A stop
// record not after the start (all zeros, as a recorder that never closed its
// file leaves it, among them) gives way to the duration of that data.
#include "core/ByteView.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"
#include "recording/vendorchunk/VendorChunk.h"

namespace ale {

void RecordingFileClass::OpenEladFile(const QByteArray &header, int64_t auxiSize, int64_t eladSize) {
    const ByteView h(header);
    // The caller caps both sizes at 1,500, so these sums cannot overflow.
    const int64_t dataChunk = 52 + auxiSize + eladSize;
    const int64_t firstSample = dataChunk + 8;
    if (!hasDataChunkAt(h, dataChunk))
        return;
    filelength = riffSize(h);
    samples_per_sec = h.u32(24);
    bits_per_sample = h.u16(34);
    // A size field past the header block reads as not written.
    const uint32_t dataSize = h.contains(dataChunk + 4, 4) ? h.u32(dataChunk + 4) : 0;
    data_len = declaredOrFileSize(dataSize, firstSample);
    avg_bytes_per_sec = toUInt64Saturating(samples_per_sec * vendorBytesPerComplexSample(bits_per_sample));
    CenterFreq = h.u32(76);
    Bandwidth = h.u32(88);
    setTimesFromSystemTimes(*this, h, 44, isPlaceholderSize(dataSize, firstSample));
    if (!moveToFirstSample(firstSample, kOffsetElad))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
}

} // namespace ale
