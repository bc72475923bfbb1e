// Studio1 recordings, both formats: RIFF/WAVE with a 16-byte format chunk and
// a vendor chunk at 36. Every value sits at a fixed place; a header that
// says 32 bits per sample is read as 16 bits.
//
// Studio1: a 38-byte "rcvr" or "auxi" chunk with the centre frequency at 44
// and the start in Unix seconds at 52; the "data" size at 86 and the first
// sample at 90. The duration is the data size over the header's byte rate.
//
// Studio1 Format 2 (SDRuno): a 164-byte "auxi" chunk with the start and stop
// SYSTEMTIME records at 44 and 60 and the centre frequency at 76; the "data"
// chunk at 208 and the first sample at 216, moved by the "SDRuno (Studio1
// Type 2):" data offset. The duration comes from the two records, or from
// the data size where the stop record is not later than the start.
//
// In both, a data or RIFF size left at 0 or 0xFFFFFFFF, or wrapped past
// 4 GiB, gives way to what the file holds; in Format 2 the stop is then what
// the data must reach.
#include "core/ByteView.h"
#include "core/NumberText.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"
#include "recording/vendorchunk/VendorChunk.h"

namespace ale {
namespace {

int64_t studio1Bits(int64_t headerBits) { return headerBits == 32 ? 16 : headerBits; }

int64_t studio1Bandwidth(double samplesPerSec) { return toInt64(samplesPerSec * 0.8); }

} // namespace

void RecordingFileClass::OpenStudio1File(const QByteArray &header, int64_t) {
    const ByteView h(header);
    filelength = riffSize(h);
    samples_per_sec = h.u32(24);
    avg_bytes_per_sec = h.u32(28);
    bits_per_sample = studio1Bits(h.u16(34));
    data_len = declaredOrFileSize(h.u32(86), 90);
    numberSeconds = durationSeconds(static_cast<double>(data_len), static_cast<double>(avg_bytes_per_sec));
    CenterFreq = h.u32(44);
    Bandwidth = studio1Bandwidth(samples_per_sec);
    setStartAndEnd(FwDate::fromUnix(h.u32(52)));
    if (!moveToFirstSample(90))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
}

void RecordingFileClass::OpenStudio1Format2(const QByteArray &header, int64_t) {
    const ByteView h(header);
    if (!hasDataChunkAt(h, 208))
        return;
    filelength = riffSize(h);
    samples_per_sec = h.u32(24);
    bits_per_sample = studio1Bits(h.u16(34));
    const uint32_t dataSize = h.u32(212);
    data_len = declaredOrFileSize(dataSize, 216);
    avg_bytes_per_sec = toUInt64Saturating(samples_per_sec * vendorBytesPerComplexSample(bits_per_sample));
    CenterFreq = h.u32(76);
    Bandwidth = studio1Bandwidth(samples_per_sec);
    setTimesFromSystemTimes(*this, h, 44, isPlaceholderSize(dataSize, 216));
    if (!moveToFirstSample(216, kOffsetStudio1Format2))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
}

} // namespace ale
