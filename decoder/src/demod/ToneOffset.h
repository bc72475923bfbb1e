#pragma once
// Where between grid bins a received tone lies. A tone δ Hz above bin b puts
// W(δ) into b and W(binHz ∓ δ) into b ± 1, W being the analysis window's
// energy response; (E(b+1) − E(b−1)) / E(b) then rises steadily with δ over
// ±binHz/2. The table of that ratio, built once from the window, turns the
// energies a word's tones left in their bins and both neighbours into the
// transmitter's offset from the bin, finer than the grid: on a 100 Hz channel
// list that decides which of two channels a call belongs to.

#include <cstdint>
#include <vector>

#include "demod/BandGeometry.h"

namespace aledec::demod {

class ToneOffset {
public:
    void configure(const BandGeometry &geometry, int64_t windowType);
    // Offset in Hz of a tone from its bin (towards the higher bin when
    // positive) from the energies in the bin below, the bin and the bin
    // above, noise removed; 0 when the bin holds nothing.
    double offsetHz(double below, double centre, double above) const;

private:
    double binHz_ = 0;
    std::vector<double> ratio_; // at offsets −binHz/2 … +binHz/2, kSteps + 1 points, rising
};

} // namespace aledec::demod
