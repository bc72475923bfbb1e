#include "demod/ToneDecision.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace aledec::demod {
namespace {

constexpr int kSymbols = codec::kSymbolsPerWord;
constexpr int kTones = codec::kTones;

void toAmplitude(float *e) {
    int i = 0;
#if defined(__SSE2__)
    // Four at a time: the square root is correctly rounded either way.
    for (; i + 4 <= kSymbols * kTones; i += 4) {
        const __m128 v = _mm_loadu_ps(e + i);
        _mm_storeu_ps(e + i, _mm_sqrt_ps(_mm_and_ps(v, _mm_cmpgt_ps(v, _mm_setzero_ps()))));
    }
#endif
    for (; i < kSymbols * kTones; ++i)
        e[i] = std::sqrt(e[i] > 0.0f ? e[i] : 0.0f);
}

// Divides each symbol's values by their mean (symbols without energy stay 0).
void perSymbolNormalise(float *e) {
    for (int s = 0; s < kSymbols; ++s) {
        float *v = e + s * kTones;
        float sum = 0.0f;
        for (int n = 0; n < kTones; ++n)
            sum += v[n];
        const float scale = sum > 0.0f ? kTones / sum : 0.0f;
        for (int n = 0; n < kTones; ++n)
            v[n] *= scale;
    }
}

codec::WordDecision decideHardest(const float *e) {
    uint8_t tribits[kSymbols];
    for (int s = 0; s < kSymbols; ++s) {
        const float *v = e + s * kTones;
        int best = 0;
        for (int n = 1; n < kTones; ++n)
            if (v[n] > v[best])
                best = n;
        tribits[s] = codec::tribitForTone(best);
    }
    return codec::decideHard(tribits);
}

// The strongest of a symbol's eight energies, or 0 (a negative or NaN one
// counts as 0).
float symbolPeak(const float *v) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    // max(x, 0) is 0 where x is NaN.
    __m128 m = _mm_max_ps(_mm_max_ps(_mm_loadu_ps(v), zero), _mm_max_ps(_mm_loadu_ps(v + 4), zero));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
#else
    float peak = 0.0f;
    for (int n = 0; n < kTones; ++n)
        peak = v[n] > peak ? v[n] : peak;
    return peak;
#endif
}

} // namespace

float productCap(int64_t toneType) {
    return toneType == 2 || toneType == 4 ? kEnergyProductCap : kAmplitudeProductCap;
}

void capProductSymbols(float *e, float capTimes) {
    // Each symbol's strongest energy; a negative or NaN one counts as 0, so
    // that the median is taken over ordered values.
    float peaks[kSymbols];
    for (int s = 0; s < kSymbols; ++s)
        peaks[s] = symbolPeak(e + s * kTones);
    const float highest = *std::max_element(peaks, peaks + kSymbols);
    // Nothing lies above the cap when the median reaches the strongest
    // energy over capTimes (a power of two: the division is exact), that is
    // when at most half the peaks lie below it; most windows are so, and the
    // median is not needed.
    const float reach = highest / capTimes;
    int below = 0;
    for (int s = 0; s < kSymbols; ++s)
        below += peaks[s] < reach ? 1 : 0;
    if (below <= kSymbols / 2)
        return;
    std::nth_element(peaks, peaks + kSymbols / 2, peaks + kSymbols);
    const float cap = capTimes * peaks[kSymbols / 2];
    if (!(cap > 0.0f))
        return;
    for (int i = 0; i < kSymbols * kTones; ++i)
        e[i] = std::min(e[i], cap);
}

codec::WordDecision decideWindow(int64_t toneType, float *e, codec::FirstHalfTest firstHalf,
                                 bool atFullScale) {
    if (toneType == 1)
        return decideHardest(e);
    if (atFullScale)
        capProductSymbols(e, productCap(toneType));
    switch (toneType) {
    case 2: break;
    case 3:
        toAmplitude(e);
        perSymbolNormalise(e);
        break;
    case 4: perSymbolNormalise(e); break;
    case 5:
        for (int i = 0; i < kSymbols * kTones; ++i)
            e[i] = e[i] > 1e-30f ? 10.0f * std::log10(e[i]) + 300.0f : 0.0f;
        break;
    default: toAmplitude(e); break;
    }
    return codec::decideSoft(e, firstHalf);
}

} // namespace aledec::demod
