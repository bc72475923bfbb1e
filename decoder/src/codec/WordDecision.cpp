// Receive-side word decisions: vote (hard) or summed bit metrics (soft) over
// the three copies, then Golay decoding of both halves.
#include "codec/WordDecision.h"

#include <array>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace aledec::codec {
namespace {

constexpr int kStreamBits = 3 * kFrameBits; // 147

// Frame position (0..48) of every stream bit: the copies follow each other.
constexpr std::array<uint8_t, kStreamBits> makeFramePositions() {
    std::array<uint8_t, kStreamBits> t{};
    for (int k = 0; k < kStreamBits; ++k)
        t[size_t(k)] = uint8_t(k % kFrameBits);
    return t;
}
constexpr std::array<uint8_t, kStreamBits> kFramePos = makeFramePositions();

// How many of a window symbol's three bits are coded bits (the stuff bits sit
// in symbols 17, 33 and 49, 1-based).
constexpr std::array<uint8_t, kSymbolsPerWord> makeCodedBitsPerSymbol() {
    std::array<uint8_t, kSymbolsPerWord> t{};
    for (int k = 0; k < kStreamBits; ++k)
        if (kFramePos[size_t(k)] != kCodedBits)
            ++t[size_t(k / 3)];
    return t;
}
constexpr std::array<uint8_t, kSymbolsPerWord> kCodedBitsPerSymbol = makeCodedBitsPerSymbol();

// Per frame position: how many of the three copies were hard 1s, and the summed soft metric.
struct BitTally {
    uint8_t ones[kFrameBits] = {};
    float soft[kFrameBits] = {};
};

inline void addHardSymbol(BitTally &tally, int symbol, unsigned tribit) {
    const int k = 3 * symbol;
    tally.ones[kFramePos[size_t(k)]] = uint8_t(tally.ones[kFramePos[size_t(k)]] + ((tribit >> 2) & 1u));
    tally.ones[kFramePos[size_t(k + 1)]] =
        uint8_t(tally.ones[kFramePos[size_t(k + 1)]] + ((tribit >> 1) & 1u));
    tally.ones[kFramePos[size_t(k + 2)]] = uint8_t(tally.ones[kFramePos[size_t(k + 2)]] + (tribit & 1u));
}

// Adds one symbol's metrics; returns its energy weighted by its coded bits.
inline float addSoftSymbol(BitTally &tally, int symbol, const SymbolMetrics &m) {
    addHardSymbol(tally, symbol, m.tribit);
    const int k = 3 * symbol;
    tally.soft[kFramePos[size_t(k)]] += m.bit[0];
    tally.soft[kFramePos[size_t(k + 1)]] += m.bit[1];
    tally.soft[kFramePos[size_t(k + 2)]] += m.bit[2];
    return m.energy * float(kCodedBitsPerSymbol[size_t(symbol)]);
}

inline float clean(float e) { return e > 0.0f && e < 3.0e38f ? e : 0.0f; }
inline float max4(float a, float b, float c, float d) {
    const float ab = a > b ? a : b;
    const float cd = c > d ? c : d;
    return ab > cd ? ab : cd;
}

// The word from the decoded halves.
void setWord(WordDecision &d, uint16_t dataA, uint16_t dataB) {
    d.word = (uint32_t(dataA) << 12) | dataB;
    const WordFields f = unpackWord(d.word);
    d.preamble = f.preamble;
    d.chars[0] = f.chars[0];
    d.chars[1] = f.chars[1];
    d.chars[2] = f.chars[2];
}

int countNonUnanimous(const BitTally &tally) {
    int n = 0;
    for (int p = 0; p < kCodedBits; ++p)
        n += int(tally.ones[p] != 0 && tally.ones[p] != 3);
    return n;
}

// Hard: the vote decides the 48 coded bits; the halves are rebuilt (even frame
// positions are A's bits, odd ones B's, MSB first), B's check bits re-inverted,
// and both Golay-decoded.
WordDecision finishHard(const BitTally &tally) {
    WordDecision d;
    uint32_t a = 0;
    uint32_t b = 0;
    for (int p = 0; p < kCodedBits; p += 2) {
        a = (a << 1) | (tally.ones[p] >= 2 ? 1u : 0u);
        b = (b << 1) | (tally.ones[p + 1] >= 2 ? 1u : 0u);
    }
    d.nonUnanimous = countNonUnanimous(tally);
    const GolayDecoded ha = golayDecode(a);
    const GolayDecoded hb = golayDecode(b ^ 0xFFFu);
    d.corrections[0] = ha.corrections;
    d.corrections[1] = hb.corrections;
    d.discrepancy[0] = float(ha.corrections);
    d.discrepancy[1] = float(hb.corrections);
    d.ok = ha.ok() && hb.ok();
    setWord(d, ha.data, hb.data);
    return d;
}

// Soft: the summed metrics of each half (B's check bits negated) are
// soft-decoded; a bit whose metric is exactly 0 leans the vote's way.
WordDecision finishSoft(const BitTally &tally, FirstHalfTest firstHalf) {
    float halves[2][24];
    for (int p = 0; p < kCodedBits; ++p) {
        float v = tally.soft[p];
        if (v == 0.0f)
            v = tally.ones[p] >= 2 ? 1e-30f : -1e-30f;
        const int half = p & 1;
        const int i = p >> 1;
        halves[half][i] = half == 1 && i >= 12 ? -v : v;
    }
    WordDecision d;
    d.soft = true;
    d.nonUnanimous = countNonUnanimous(tally);
    GolaySoftDecoded h[2];
    for (int k = 0; k < 2; ++k) {
        h[k] = golayDecodeSoft(halves[k]);
        d.corrections[k] = h[k].flips;
        const float unit = h[k].meanReliability;
        d.discrepancy[k] = unit > 0.0f ? h[k].discrepancy / unit : 0.0f;
        const float margin = unit > 0.0f ? (h[k].runnerUp - h[k].discrepancy) / unit : 0.0f;
        d.margin[k] = margin < kClearMargin ? margin : kClearMargin;
        if (k == 0 && firstHalf != nullptr && !(h[0].ok && firstHalf(d)))
            return d;
    }
    d.ok = h[0].ok && h[1].ok;
    setWord(d, h[0].data, h[1].data);
    return d;
}

// Σ|bit metric| over the coded bits relative to its largest possible value
// (every symbol's energy in one tone).
float reliabilityOf(const BitTally &tally, float weightedEnergy) {
    if (!(weightedEnergy > 0.0f))
        return 0.0f;
    float sum = 0.0f;
    for (int p = 0; p < kCodedBits; ++p)
        sum += tally.soft[p] < 0.0f ? -tally.soft[p] : tally.soft[p];
    const float r = sum / weightedEnergy;
    return r < 1.0f ? r : 1.0f;
}

template <typename Get>
WordDecision decideFromMetrics(Get metricsOf, FirstHalfTest firstHalf = nullptr) {
    BitTally tally;
    float weighted = 0.0f;
    for (int s = 0; s < kSymbolsPerWord; ++s)
        weighted += addSoftSymbol(tally, s, metricsOf(s));
    WordDecision d = finishSoft(tally, firstHalf);
    d.reliability = reliabilityOf(tally, weighted);
    return d;
}

} // namespace

// Tribits by tone index 0..7 are 0,1,3,2,6,7,5,4: the MSB is 1 on tones 4-7, the
// middle bit on 2-5 and the LSB on 1, 2, 5, 6. Non-finite or negative energies count as 0.
SymbolMetrics symbolMetrics(const float *energies8) {
    float e[kTones];
    SymbolMetrics m;
    int best = 0;
    for (int n = 0; n < kTones; ++n) {
        e[n] = clean(energies8[n]);
        m.energy += e[n];
        if (e[n] > e[best])
            best = n;
    }
    m.tribit = tribitForTone(best);
    m.bit[0] = max4(e[4], e[5], e[6], e[7]) - max4(e[0], e[1], e[2], e[3]);
    m.bit[1] = max4(e[2], e[3], e[4], e[5]) - max4(e[0], e[1], e[6], e[7]);
    m.bit[2] = max4(e[1], e[2], e[5], e[6]) - max4(e[0], e[3], e[4], e[7]);
    return m;
}

namespace {

#if defined(__SSE2__)
// symbolMetrics of four consecutive symbols (energies4x8: 4 × 8 energies),
// one symbol per lane: the same operations in the same order, so the same values.
void symbolMetricsFour(const float *energies4x8, SymbolMetrics *out) {
    __m128 e[kTones];
    for (int k = 0; k < 4; ++k) {
        e[k] = _mm_loadu_ps(energies4x8 + k * kTones);
        e[4 + k] = _mm_loadu_ps(energies4x8 + k * kTones + 4);
    }
    _MM_TRANSPOSE4_PS(e[0], e[1], e[2], e[3]); // e[n]: tone n of each symbol
    _MM_TRANSPOSE4_PS(e[4], e[5], e[6], e[7]);
    const __m128 zero = _mm_setzero_ps();
    __m128 energy = zero;
    for (__m128 &v : e) {
        // clean(): v when 0 < v < 3e38 (false for NaN), else 0
        v = _mm_and_ps(v, _mm_and_ps(_mm_cmpgt_ps(v, zero), _mm_cmplt_ps(v, _mm_set1_ps(3.0e38f))));
        energy = _mm_add_ps(energy, v);
    }
    // The first strongest tone; max(a, b) is a > b ? a : b, as max4.
    __m128 strongest = e[0];
    __m128 best = zero; // tone indices as floats
    for (int n = 1; n < kTones; ++n) {
        const __m128 above = _mm_cmpgt_ps(e[n], strongest);
        strongest = _mm_or_ps(_mm_and_ps(above, e[n]), _mm_andnot_ps(above, strongest));
        best = _mm_or_ps(_mm_and_ps(above, _mm_set1_ps(float(n))), _mm_andnot_ps(above, best));
    }
    auto max4 = [](__m128 a, __m128 b, __m128 c, __m128 d) {
        return _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d));
    };
    alignas(16) float bits[3][4];
    alignas(16) float energies[4];
    alignas(16) float tones[4];
    _mm_store_ps(bits[0], _mm_sub_ps(max4(e[4], e[5], e[6], e[7]), max4(e[0], e[1], e[2], e[3])));
    _mm_store_ps(bits[1], _mm_sub_ps(max4(e[2], e[3], e[4], e[5]), max4(e[0], e[1], e[6], e[7])));
    _mm_store_ps(bits[2], _mm_sub_ps(max4(e[1], e[2], e[5], e[6]), max4(e[0], e[3], e[4], e[7])));
    _mm_store_ps(energies, energy);
    _mm_store_ps(tones, best);
    for (int k = 0; k < 4; ++k) {
        out[k].bit[0] = bits[0][k];
        out[k].bit[1] = bits[1][k];
        out[k].bit[2] = bits[2][k];
        out[k].energy = energies[k];
        out[k].tribit = tribitForTone(int(tones[k]));
    }
}
#endif

// symbolMetrics of each of a window's 49 symbols (energies392: 49 × 8).
void windowMetrics(const float *energies392, SymbolMetrics *metrics49) {
    int s = 0;
#if defined(__SSE2__)
    for (; s + 4 <= kSymbolsPerWord; s += 4)
        symbolMetricsFour(energies392 + s * kTones, metrics49 + s);
#endif
    for (; s < kSymbolsPerWord; ++s)
        metrics49[s] = symbolMetrics(energies392 + s * kTones);
}

} // namespace

WordDecision decideHard(const uint8_t *tribits49) {
    BitTally tally;
    for (int s = 0; s < kSymbolsPerWord; ++s)
        addHardSymbol(tally, s, tribits49[s] & 7u);
    return finishHard(tally);
}

WordDecision decideLate(uint32_t word, int symbols) {
    const auto tribits = wordTribits(word);
    uint8_t window[kSymbolsPerWord];
    for (int s = 0; s < kSymbolsPerWord; ++s)
        window[s] = tribits[size_t((s + symbols) % kSymbolsPerWord)];
    return decideHard(window);
}

WordDecision decideMetrics(const SymbolMetrics *metrics49, FirstHalfTest firstHalf) {
    return decideFromMetrics([metrics49](int s) -> const SymbolMetrics & { return metrics49[s]; }, firstHalf);
}

WordDecision decideMetrics(const SymbolMetrics *const *metrics49) {
    return decideFromMetrics([metrics49](int s) -> const SymbolMetrics & { return *metrics49[s]; });
}

WordDecision decideSoft(const float *const *symbolEnergies49) {
    return decideFromMetrics([symbolEnergies49](int s) { return symbolMetrics(symbolEnergies49[s]); });
}

WordDecision decideSoft(const float *energies392, FirstHalfTest firstHalf) {
    SymbolMetrics metrics[kSymbolsPerWord];
    windowMetrics(energies392, metrics);
    return decideMetrics(metrics, firstHalf);
}

} // namespace aledec::codec
