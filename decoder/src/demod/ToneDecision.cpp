#include "demod/ToneDecision.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/CpuFeatures.h"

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

#if defined(__SSE2__)
// A symbol's eight energies folded to four lanes, each at least 0: the
// maximum returns its second operand where the first is NaN.
inline __m128 foldedPeak(const float *v, __m128 zero) {
    return _mm_max_ps(_mm_loadu_ps(v + 4), _mm_max_ps(_mm_loadu_ps(v), zero));
}
#endif

// Each symbol's strongest energy into peaks, a negative or NaN one counting as
// 0 (so that the median is taken over ordered values); returns the strongest.
float symbolPeaks(const float *e, float (&peaks)[kSymbols]) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    __m128 highest = zero;
    int s = 0;
    // Four symbols at a time: each one's eight energies folded to four lanes,
    // then the four transposed so that one maximum gives the four peaks.
    for (; s + 4 <= kSymbols; s += 4) {
        const float *v = e + s * kTones;
        __m128 a = foldedPeak(v, zero);
        __m128 b = foldedPeak(v + 8, zero);
        __m128 c = foldedPeak(v + 16, zero);
        __m128 d = foldedPeak(v + 24, zero);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        const __m128 p = _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d));
        _mm_storeu_ps(peaks + s, p);
        highest = _mm_max_ps(highest, p);
    }
    highest = _mm_max_ps(highest, _mm_movehl_ps(highest, highest));
    highest = _mm_max_ss(highest, _mm_shuffle_ps(highest, highest, 1));
    float top = _mm_cvtss_f32(highest);
#else
    float top = 0.0f;
    int s = 0;
#endif
    for (; s < kSymbols; ++s) {
        float peak = 0.0f;
        for (int n = 0; n < kTones; ++n)
            peak = e[s * kTones + n] > peak ? e[s * kTones + n] : peak;
        peaks[s] = peak;
        top = peak > top ? peak : top;
    }
    return top;
}

int countBelow(const float (&peaks)[kSymbols], float reach) {
    int below = 0;
    int s = 0;
#if defined(__SSE2__)
    const __m128 r = _mm_set1_ps(reach);
    __m128i counts = _mm_setzero_si128(); // a true lane is −1
    for (; s + 4 <= kSymbols; s += 4)
        counts = _mm_sub_epi32(counts, _mm_castps_si128(_mm_cmplt_ps(_mm_loadu_ps(peaks + s), r)));
    counts = _mm_add_epi32(counts, _mm_shuffle_epi32(counts, 0x4E));
    counts = _mm_add_epi32(counts, _mm_shuffle_epi32(counts, 0xB1));
    below = _mm_cvtsi128_si32(counts);
#endif
    for (; s < kSymbols; ++s)
        below += peaks[s] < reach ? 1 : 0;
    return below;
}

void capAll(float *e, float cap) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 c = _mm_set1_ps(cap);
    // The minimum returns its second operand where either is NaN: a NaN
    // energy stays NaN, as with std::min.
    for (; i + 4 <= kSymbols * kTones; i += 4)
        _mm_storeu_ps(e + i, _mm_min_ps(c, _mm_loadu_ps(e + i)));
#endif
    for (; i < kSymbols * kTones; ++i)
        e[i] = std::min(e[i], cap);
}

#if defined(__GNUC__) && defined(__x86_64__)
// Adds 1 to the count of each candidate in c above x (a true lane is −1).
__attribute__((target("avx2"))) inline void countIfBelow(__m256i &below, __m256 x, __m256 c) {
    below = _mm256_sub_epi32(below, _mm256_castps_si256(_mm256_cmp_ps(x, c, _CMP_LT_OQ)));
}

// The largest so far of the candidates with fewer than `fewest` values below.
__attribute__((target("avx2"))) inline void keepIfFew(__m256 &largest, __m256i below, __m256 c,
                                                      __m256i fewest) {
    const __m256 few = _mm256_castsi256_ps(_mm256_cmpgt_epi32(fewest, below));
    largest = _mm256_max_ps(largest, _mm256_blendv_ps(largest, c, few));
}

// The 25th smallest of 49 values without branches: the largest value with at
// most 24 values below it (no larger value has so few, since the 25 smallest
// lie below it). Every value is held as a candidate, eight to a register,
// and each value in turn adds to the count of the candidates above it.
__attribute__((target("avx2"))) float middleOfSymbolsAvx2(const float (&v)[kSymbols]) {
    static_assert(kSymbols == 49, "seven registers of candidates");
    constexpr float kNone = -std::numeric_limits<float>::infinity();
    alignas(32) float padded[56];
    std::copy(std::begin(v), std::end(v), padded);
    std::fill(padded + kSymbols, std::end(padded), kNone);
    // Named registers rather than an array, which the compiler keeps in memory.
    const __m256 c0 = _mm256_load_ps(padded), c1 = _mm256_load_ps(padded + 8),
                 c2 = _mm256_load_ps(padded + 16), c3 = _mm256_load_ps(padded + 24),
                 c4 = _mm256_load_ps(padded + 32), c5 = _mm256_load_ps(padded + 40),
                 c6 = _mm256_load_ps(padded + 48);
    __m256i b0 = _mm256_setzero_si256(), b1 = b0, b2 = b0, b3 = b0, b4 = b0, b5 = b0, b6 = b0;
    for (int j = 0; j < kSymbols; ++j) {
        const __m256 x = _mm256_broadcast_ss(v + j);
        countIfBelow(b0, x, c0), countIfBelow(b1, x, c1), countIfBelow(b2, x, c2), countIfBelow(b3, x, c3);
        countIfBelow(b4, x, c4), countIfBelow(b5, x, c5), countIfBelow(b6, x, c6);
    }
    const __m256i fewest = _mm256_set1_epi32(kSymbols / 2 + 1); // below this many
    const __m256 none = _mm256_set1_ps(kNone);
    __m256 middle = none;
    keepIfFew(middle, b0, c0, fewest), keepIfFew(middle, b1, c1, fewest), keepIfFew(middle, b2, c2, fewest);
    keepIfFew(middle, b3, c3, fewest), keepIfFew(middle, b4, c4, fewest), keepIfFew(middle, b5, c5, fewest);
    keepIfFew(middle, b6, c6, fewest);
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(middle), _mm256_extractf128_ps(middle, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}
#endif

} // namespace

float productCap(int64_t toneType) {
    return toneType == 2 || toneType == 4 ? kEnergyProductCap : kAmplitudeProductCap;
}

void capProductSymbols(float *e, float capTimes) {
    float peaks[kSymbols];
    const float highest = symbolPeaks(e, peaks);
    // Nothing lies above the cap when the median reaches the strongest
    // energy over capTimes (a power of two: the division is exact), that is
    // when at most half the peaks lie below it; most windows are so, and the
    // median is not needed.
    if (countBelow(peaks, highest / capTimes) <= kSymbols / 2)
        return;
    const float cap = capTimes * middleOfSymbols(peaks);
    if (!(cap > 0.0f))
        return;
    capAll(e, cap);
}

float middleOfSymbols(float (&v)[kSymbols]) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (cpu::hasAvx2())
        return middleOfSymbolsAvx2(v);
#endif
    std::nth_element(v, v + kSymbols / 2, v + kSymbols);
    return v[kSymbols / 2];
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
