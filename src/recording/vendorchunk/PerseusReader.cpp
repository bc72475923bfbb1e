// Perseus recordings: RIFF/WAVE with a 16-byte format chunk, a 34-byte "rcvr"
// chunk at 36 (centre frequency at 44, rate code at 48, start in Unix seconds
// at 52), the "data" chunk at 78 and the first sample at 86. The sample rate
// and bandwidth come from the rate code, never from the format chunk. The
// duration is the data size over the byte rate; a data size left at 0 or
// 0xFFFFFFFF, or wrapped past 4 GiB, gives way to what the file holds.
#include "core/ByteView.h"
#include "recording/RecordingFileClass.h"
#include "recording/vendorchunk/VendorChunk.h"

#include <array>

namespace ale {
namespace {

struct PerseusRate {
    double samplesPerSec;
    int64_t bandwidth;
};

// Indexed by rate code; every other code takes the first row.
constexpr std::array<PerseusRate, 5> kPerseusRates = {{
    {125000, 100000},
    {250000, 200000},
    {500000, 400000},
    {1000000, 800000},
    {2000000, 1600000},
}};

PerseusRate perseusRate(uint32_t code) {
    return code < kPerseusRates.size() ? kPerseusRates[code] : kPerseusRates[0];
}

} // namespace

void RecordingFileClass::OpenPerseusFile(const QByteArray &header) {
    const ByteView h(header);
    if (!hasDataChunkAt(h, 78))
        return;
    filelength = riffSize(h);
    bits_per_sample = h.u16(34);
    CenterFreq = h.u32(44);
    const PerseusRate rate = perseusRate(h.u32(48));
    Bandwidth = rate.bandwidth;
    samples_per_sec = rate.samplesPerSec;
    avg_bytes_per_sec = toUInt64Saturating(samples_per_sec * vendorBytesPerComplexSample(bits_per_sample));
    data_len = declaredOrFileSize(h.u32(82), 86);
    numberSeconds = durationSeconds(static_cast<double>(data_len), static_cast<double>(avg_bytes_per_sec));
    setStartAndEnd(FwDate::fromUnix(h.u32(52)));
    if (!moveToFirstSample(86))
        return;
    dataStartPositon = static_cast<uint64_t>(ReadStream->pos());
}

} // namespace ale
