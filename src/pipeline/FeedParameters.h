#pragma once
// The numbers a recording is processed with, derived from its header fields
// when it is opened: the block size of one second, the usable bandwidth, the
// searched band's edges and the FFT length handed to the decoder library;
// and, at its end, whether the data fed reached what its header promised.

#include <QString>
#include <cstdint>
#include <optional>

namespace ale {

inline constexpr int64_t kMaxFftLength = 1'048'576;

// Bytes of one second of interleaved I/Q samples: the sample rate times 4,
// 6 or 8 for 16, 24 or 32 bits per value. This is exactly what the decoder
// library reads from a block, so nothing is given for any other width, for
// a rate below 1 or for a block that would not fit a 64-bit count.
std::optional<int64_t> bytesPerSecondFor(int64_t bitsPerSample, int64_t sampleRate);

// Why a recording's sample format cannot be fed to the decoder library, or
// nothing when it can. `samplesPerSec` is the header's rate, truncated here.
std::optional<QString> sampleFormatProblem(int64_t bitsPerSample, double samplesPerSec);

// The usable bandwidth in Hz: the recording's own when it is 1 or more, else
// 80 % of the sample rate.
int64_t usableBandwidth(int64_t bandwidth, int64_t sampleRate);

struct BandEdges {
    int64_t lowFreq = 0;  // Hz, a whole multiple of 1000
    int64_t highFreq = 0; // Hz, a whole multiple of 1000
};

// The band centre ± half the usable bandwidth, each edge truncated to whole
// Hz and then lowered to a whole kHz (towards minus infinity).
BandEdges bandEdges(double centerHz, int64_t usableBW);

// The FFT length for a sample rate: from a table by whole kHz, scaled by the
// frequency-resolution setting (-3 to 2: x 1/8 .. x 4; other values leave it)
// and limited to kMaxFftLength.
int64_t fftLengthFor(int64_t sampleRate, int64_t freqResolution);

// How far the last sample of a whole recording may lie before the stop its
// header gives. Recorders stamp whole seconds: the start loses its
// milliseconds (up to a second more span) and the stop is rounded (up to a
// second more), and a recorder that stamps the stop when it closes the file
// adds the time closing took. Whole recordings were seen ending 1.4 to 2 s
// before their stop; a second for each stamp and one for closing cover that
// with room, while a recording that lost more than this is still seen.
inline constexpr int64_t kHeaderTimesUncertaintySeconds = 3;

// The sample data a recording's header promises, in bytes, and how much of
// it may be missing at the end of a whole recording.
struct HeaderPromise {
    uint64_t bytes = 0;
    uint64_t allowedShortfall = 0;
};

// From the header's data size (dataLen), or, where that is a placeholder and
// its start and stop give a span (promisedSeconds above 0), that span. A
// data size counts bytes and may be short by one block (bytesPerSecond); a
// span, by kHeaderTimesUncertaintySeconds. Sums that overflow saturate.
HeaderPromise headerPromise(uint64_t dataLen, int64_t promisedSeconds, int64_t bytesPerSecond);

// Whether a recording whose data ended after deliveredBytes was cut short:
// it ended further before the header's promise than a whole one may.
bool isCutShort(uint64_t deliveredBytes, const HeaderPromise &promise);

} // namespace ale
