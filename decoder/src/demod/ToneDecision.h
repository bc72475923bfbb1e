#pragma once
// Word decision for one symbol-aligned window of 49 × 8 tone energies, by the
// app's demodulation tone type. The soft types hand the codec a per-tone value
// whose max-difference between the tones of a bit's 1s and 0s is the bit's
// metric, summed over the three copies of the bit:
//   0 "Normal"   tone amplitude (√energy): close to the optimum for non-coherent
//                8-FSK at the signal levels where words are marginal (default)
//   1 "Closest"  hard decisions: the strongest tone of each symbol, 2-of-3 vote
//   2 "Maximum"  tone energy: favours strong symbols more than amplitude does
//   3 "Average"  amplitude divided by the symbol's mean amplitude: every symbol
//                weighs alike, which helps under fast fading
//   4 "Weighted" energy as a fraction of the symbol's total energy
//   5 "Range"    energy in decibels: strong bursts weigh little
// Any other value means "Normal".

#include <cstdint>

#include "codec/WordDecision.h"

namespace aledec::demod {

inline constexpr int64_t kToneTypes = 6;

// energies: 49 × 8, symbol major; rewritten in place by the soft types.
// firstHalf: see codec::FirstHalfTest (soft types only).
codec::WordDecision decideWindow(int64_t toneType, float *energies392,
                                 codec::FirstHalfTest firstHalf = nullptr);

} // namespace aledec::demod
