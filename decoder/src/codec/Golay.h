#pragma once
// Extended Golay (24,12) block code as ALE uses it: systematic, 12 data bits
// first (MSB = first bit sent), then 11 remainder bits of d(x)·x^11 mod g(x)
// with g(x) = x^11+x^9+x^7+x^6+x^5+x+1, then one overall even-parity bit.
// Minimum distance 8: up to 3 errors are corrected, 4 are always detected.

#include <cstdint>

namespace aledec::codec {

// Corrections value reported for a codeword with 4 errors (detected, not corrected).
inline constexpr int kGolayUncorrectable = 4;

// The 12 check bits of a 12-bit data value (only the low 12 bits are used).
uint16_t golayChecks(uint16_t data12);

// The 24-bit codeword: data in bits 23..12, checks in bits 11..0.
uint32_t golayEncode(uint16_t data12);

struct GolayDecoded {
    uint16_t data = 0;   // corrected 12 data bits (the received data bits when uncorrectable)
    int corrections = 0; // bit errors corrected, 0..3, or kGolayUncorrectable
    bool ok() const { return corrections < kGolayUncorrectable; }
};

// Decodes a received 24-bit codeword (bits above 23 are ignored).
GolayDecoded golayDecode(uint32_t codeword24);

// Soft-decision decoding. soft[i] is the evidence for codeword bit 23 − i (the
// i-th bit sent): > 0 for a 1, < 0 for a 0, its size the bit's reliability.
// Chase decoding: the signs are flipped in every combination of the
// kGolayChaseBits least reliable positions and each trial is hard-decoded; of
// the codewords found, the one whose disagreement with the signs weighs least
// wins. That corrects many patterns of four to seven errors whose bits are
// unreliable, which hard decoding must give up on.
inline constexpr int kGolayChaseBits = 5;

struct GolaySoftDecoded {
    uint16_t data = 0;         // data bits of the chosen codeword (the signs' own when none is found)
    int flips = 0;             // bits in which the chosen codeword differs from the signs
    float discrepancy = 0;     // Σ|soft| over those bits
    float runnerUp = 0;        // discrepancy of the next best codeword found (∞ when none)
    float meanReliability = 0; // Σ|soft| / 24
    bool ok = false;           // a codeword was found
};
GolaySoftDecoded golayDecodeSoft(const float *soft24);

} // namespace aledec::codec
