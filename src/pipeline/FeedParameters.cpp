/*
 * Derives block size, bandwidth, band edges and FFT length from header values, and judges at the
 * end whether the data fell short. The functions are pure and share no state. The result of
 * bytesPerSecondFor is the block size that headerPromise expects, and isCutShort then compares the
 * promise with the bytes delivered.
 */
#include "pipeline/FeedParameters.h"

#include "core/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace ale {

std::optional<int64_t> bytesPerSecondFor(int64_t bitsPerSample, int64_t sampleRate) {
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return std::nullopt;
    if (sampleRate < 1)
        return std::nullopt;
    // 16 bits give 4 bytes per I/Q pair, so 48000 Hz makes 192000 bytes per second.
    const int64_t bytesPerSample = bitsPerSample / 4; // two values, I and Q
    // Dividing the limit first tests for overflow without overflowing.
    if (sampleRate > std::numeric_limits<int64_t>::max() / bytesPerSample)
        return std::nullopt;
    return sampleRate * bytesPerSample;
}

std::optional<QString> sampleFormatProblem(int64_t bitsPerSample, double samplesPerSec) {
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return decimalText(bitsPerSample) + QStringLiteral(" bits per sample cannot be processed");
    // The width has already passed, so a missing result here can only come from the rate.
    if (!bytesPerSecondFor(bitsPerSample, toInt64(samplesPerSec)))
        return QStringLiteral("a sample rate of ") + defaultNumberText(samplesPerSec) +
               QStringLiteral(" Hz cannot be processed");
    return std::nullopt;
}

int64_t usableBandwidth(int64_t bandwidth, int64_t sampleRate) {
    if (bandwidth >= 1)
        return bandwidth;
    return toInt64(static_cast<double>(sampleRate) * 0.8);
}

namespace {

// std::floor lowers negative values too: -1500 gives -2000, where integer division would lead to
// -1000.
int64_t floorToKhz(int64_t hz) { return toInt64(std::floor(static_cast<double>(hz) / 1000.0) * 1000.0); }

} // namespace

// For a centre of 7100000 and a bandwidth of 38400, the edges 7080800 and 7119200 become 7080000
// and 7119000.
BandEdges bandEdges(double centerHz, int64_t usableBW) {
    const double half = static_cast<double>(usableBW) * 0.5;
    return {floorToKhz(toInt64(centerHz - half)), floorToKhz(toInt64(half + centerHz))};
}

int64_t fftLengthFor(int64_t sampleRate, int64_t freqResolution) {
    // Upper end of each whole-kHz range and its length.
    static constexpr std::array<std::pair<int64_t, int64_t>, 9> kTable{{
        {62, 2'048},
        {125, 4'096},
        {250, 8'192},
        {500, 16'384},
        {1'000, 32'768},
        {2'000, 65'536},
        {4'000, 131'072},
        {8'000, 262'144},
        {16'000, 524'288},
    }};
    // The division drops the remainder, so 62500 Hz still falls in the 62 row. 192000 Hz selects
    // 8192, which a resolution of 2 raises to 32768.
    const int64_t k = sampleRate / 1000;
    int64_t length = kMaxFftLength;
    for (const auto &[upTo, len] : kTable) {
        if (k <= upTo) {
            length = len;
            break;
        }
    }
    switch (freqResolution) {
    case -3: length /= 8; break;
    case -2: length /= 4; break;
    case -1: length /= 2; break;
    case 1: length *= 2; break;
    case 2: length *= 4; break;
    default: break;
    }
    // The limit comes after scaling: 524288 times 4 is cut to 1048576, while a rate beyond the
    // table with -1 gives 524288.
    return std::min(length, kMaxFftLength);
}

namespace {

// seconds whole blocks of bytesPerSecond bytes; negative counts give 0.
uint64_t bytesOfSeconds(int64_t seconds, int64_t bytesPerSecond) {
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(std::max<int64_t>(0, seconds)),
                               static_cast<uint64_t>(std::max<int64_t>(0, bytesPerSecond)), &bytes))
        return std::numeric_limits<uint64_t>::max();
    return bytes;
}

} // namespace

// With 192000 bytes per second, a span of 60 seconds promises 11520000 bytes and allows 576000 to
// be missing.
HeaderPromise headerPromise(uint64_t dataLen, int64_t promisedSeconds, int64_t bytesPerSecond) {
    if (promisedSeconds <= 0)
        return {dataLen, bytesOfSeconds(1, bytesPerSecond)};
    return {bytesOfSeconds(promisedSeconds, bytesPerSecond),
            bytesOfSeconds(kHeaderTimesUncertaintySeconds, bytesPerSecond)};
}

bool isCutShort(uint64_t deliveredBytes, const HeaderPromise &promise) {
    // The first comparison keeps the unsigned subtraction from wrapping when more arrived than
    // promised. A shortfall exactly equal to the allowance still counts as whole.
    return promise.bytes > deliveredBytes && promise.bytes - deliveredBytes > promise.allowedShortfall;
}

} // namespace ale
