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
// firstHalf: see codec::FirstHalfTest (soft types only). atFullScale: the
// window was read while the recording was at full scale; the soft types
// first cap its clipping products (capProductSymbols).
codec::WordDecision decideWindow(int64_t toneType, float *energies392,
                                 codec::FirstHalfTest firstHalf = nullptr, bool atFullScale = false);

// A converter at full scale puts a strong call's harmonics across the band:
// wherever the call sends a tone that maps onto a weak word's detector, the
// harmonic lights one of its tones at five to fifteen times the energy of the
// word's own (beside a call clipped at 3 times full scale, in 7 of a word's 49
// symbols). With that weight one copy of a bit outvotes the other two, and
// those few symbols choose the codeword. capProductSymbols caps every energy
// of a window at productCap(toneType) times the median over its symbols of
// their strongest: where the tone type's metric follows the amplitude
// ("Normal", "Average", and "Range", whose decibels grow slower still),
// kAmplitudeProductCap, twice the typical amplitude; where it follows the
// energy ("Maximum", "Weighted"), kEnergyProductCap, twice the typical energy.
// Either way a capped symbol weighs about twice a typical one in the metric
// the codec sums, so that its bits' two other copies together outvote it,
// while a real word's symbols, fading ones too, seldom reach the cap. Used
// while the recording is at full scale only: below it there are no such
// products, and a strong symbol keeps its weight. (Hard decisions weigh every
// symbol alike already.) Set where a weak call beside a clipped one was read
// as TWS XC9 for TO NC9, fourteen times in one scene.
inline constexpr float kAmplitudeProductCap = 4.0f;
inline constexpr float kEnergyProductCap = 2.0f;
float productCap(int64_t toneType);
void capProductSymbols(float *energies392, float cap);

// The median of a window's 49 per-symbol values (the 25th smallest); the
// values may be reordered.
float middleOfSymbols(float (&values)[codec::kSymbolsPerWord]);

} // namespace aledec::demod
