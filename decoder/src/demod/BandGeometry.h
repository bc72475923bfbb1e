#pragma once
// Time-frequency grid of the shared short-time spectrum of a recording.
//
// Frames are one symbol long (8 ms) and start every 2 ms, so four frames per
// symbol offer four timing phases; the symbol timing of each transmission is
// found by testing them. Bins are spaced on a fine grid (zero-padded FFT) so a
// transmitter offset of up to ±60 Hz still finds a bin close to each tone.
//
// The app's FFT length sets that grid: rate / length of 47 Hz or finer (the
// app's default and its finer resolution settings) gives a 62.5 Hz grid, four
// bins between ALE tones, at most 0.9 dB lost for a tone between two bins;
// coarser settings give a 125 Hz grid: half the work, up to 4 dB less
// sensitive for signals midway between grid lines.

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace aledec::demod {

inline constexpr int kTicksPerSymbol = 4;                         // frames per 8 ms symbol
inline constexpr int kWordSymbols = 49;                           // symbols of one redundant word
inline constexpr int kWordTicks = kTicksPerSymbol * kWordSymbols; // 392 ms in frames
inline constexpr int kTones = 8;
inline constexpr double kMinSampleRate = 4000.0;
inline constexpr double kMaxSampleRate = 64.0e6;

// Bins centred on a bin whose noise floors give its base level (BinFloor):
// 2 kHz on the 62.5 Hz grid, beyond the 1.75 kHz of a call's tones.
inline constexpr int kBaseBins = 32;

// A bin this far (40 dB) above the quiet level nearby holds a strong
// signal, whose rectangular-window leakage reaches above the noise
// kLeakReachBins bins (8.5 kHz on the 62.5 Hz grid) away. Leakage falls with
// the square of the distance, so a signal far stronger (kFarLeakPeak, 58 dB
// above the quiet level) reaches further: while the band holds one, the
// bins are marked out to kFarLeakReachBins (12.5 kHz) from every strong
// signal, every tone of a channel 10 kHz away. Set where a 5 dB call 10 kHz
// (160 bins) from a call clipped at 1.4 times full scale, 60 dB above the
// quiet level, lost words in float32 to that call's leakage on its tones
// beyond 8.5 kHz from it, which lit where the weak call sent none. The
// signal's clipping products, strong too, reach as far: a call and its
// images are told apart by their powers (clippingImage), and where a call
// was read through the second window and its image beside a product was
// not, the image kept that product's leakage in its power and was taken for
// the call. Marking out to where the leakage meets the quiet level (17 kHz)
// left the products of calls clipped at 3 to 6 times clear of the leakage
// that hid them, and they read as words.
inline constexpr float kStrongPeak = 1.0e4f;
inline constexpr std::ptrdiff_t kLeakReachBins = 136;
inline constexpr float kFarLeakPeak = 64.0f * kStrongPeak;
inline constexpr std::ptrdiff_t kFarLeakReachBins = 200;

// Stored bins [begin, end).
struct BinRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const BinRange &, const BinRange &) = default;
};

struct BandGeometry {
    double sampleRate = 0;
    int windowLength = 0; // samples in one frame (8 ms)
    int fftLength = 0;    // transform length; binHz = sampleRate / fftLength
    double binHz = 0;
    double hop = 0;   // samples between frame starts (2 ms, may be fractional)
    int toneStep = 4; // bins between adjacent ALE tones

    bool valid() const { return fftLength > 0; }
    // First sample of frame `tick`, counted from the recording's first sample.
    int64_t frameStart(int64_t tick) const { return std::llround(double(tick) * hop); }
};

// An invalid (empty) geometry for rates outside [kMinSampleRate, kMaxSampleRate].
BandGeometry makeGeometry(double sampleRate, int64_t requestedFftLength);

} // namespace aledec::demod
