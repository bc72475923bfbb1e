#pragma once
// Word decisions for one symbol-aligned window of 49 received symbols (392 ms):
// the three copies of each of the 48 coded bits are combined, the halves are
// Golay-decoded and the word is rebuilt. Table-driven, no allocation: meant to
// be called for very many candidate windows.
//
// The BER figure is always the hard figure: the number of the 48 coded bits
// whose three copies (taken from per-symbol hard decisions) are not unanimous.

#include <cstdint>

#include "codec/AleWord.h"
#include "codec/Golay.h"

namespace aledec::codec {

inline constexpr float kClearMargin = 24.0f;

struct WordDecision {
    uint32_t word = 0; // 24-bit word (valid when ok)
    int preamble = 0;  // 0..7
    uint8_t chars[3] = {0, 0, 0};
    // Half A, half B. Hard: bits corrected, 0..3, or kGolayUncorrectable. Soft: bits
    // in which the chosen codeword overrules the signs of the summed metrics (0..24).
    int corrections[2] = {0, 0};
    // The summed |metric| of the overruled bits over the half's mean |metric|:
    // how many bits of average weight the decoder overruled (hard: corrections).
    float discrepancy[2] = {0, 0};
    // Soft only: how much more the next best codeword of each half would have
    // to overrule, in the same units (large when there is none: clear decision).
    float margin[2] = {kClearMargin, kClearMargin};
    int nonUnanimous = 0;  // 0..48, hard per-symbol decisions
    float reliability = 0; // soft only, 0..1: 1 when every symbol's energy is in one tone; 0 for hard
    bool ok = false;       // both halves decoded
    bool soft = false;     // decided from soft metrics (decideSoft, decideMetrics)

    int maxCorrections() const { return corrections[0] > corrections[1] ? corrections[0] : corrections[1]; }
};

// A caller's test of a soft decision's first half (corrections[0],
// discrepancy[0] and margin[0] set, the half decoded): a caller that uses a
// decision only when it passes gives it to spare the second half's decoding
// when it fails (the decision is then not ok; its other fields are unset).
using FirstHalfTest = bool (*)(const WordDecision &partial);

// Hard decision: 49 received tribits (0..7) → majority vote per bit.
WordDecision decideHard(const uint8_t *tribits49);

// Hard decision of the window `symbols` (0..48) symbols late on a word sent
// again and again (a scanning call read off its word grid): its three
// copies agree, and 15, 17, 32 or 34 symbols late its vote is near another
// codeword (TO 1IF read 15 symbols late is FROM L21 with two corrections).
WordDecision decideLate(uint32_t word, int symbols);

// Soft decision from per-symbol tone energies. energies: 49 × 8 floats, symbol
// major (energies[s*8 + n] = energy of tone n, 750 + 250·n Hz, in symbol s).
// For every bit of every symbol the metric is (max energy over tones whose tribit
// has the bit 1) − (max over tones with the bit 0); the three copies are summed
// and each half is soft-decoded (golayDecodeSoft) from those sums. Non-finite or
// negative energies count as 0.
WordDecision decideSoft(const float *energies392, FirstHalfTest firstHalf = nullptr);

// The same with one pointer per symbol (8 energies each), for ring buffers.
WordDecision decideSoft(const float *const *symbolEnergies49);

// Two-stage form of decideSoft for sliding windows: a symbol's metrics depend on
// the symbol alone, so a caller testing every symbol-aligned window computes them
// once per symbol and decides each window from 49 of them (same result).
struct SymbolMetrics {
    float bit[3] = {0, 0, 0}; // MSB, middle, LSB: max energy of tones with the bit 1 − with the bit 0
    float energy = 0;         // sum of the 8 (cleaned) energies
    uint8_t tribit = 0;       // hard decision: tribit of the strongest tone
};
SymbolMetrics symbolMetrics(const float *energies8);
WordDecision decideMetrics(const SymbolMetrics *metrics49, FirstHalfTest firstHalf = nullptr);
WordDecision decideMetrics(const SymbolMetrics *const *metrics49);

} // namespace aledec::codec
