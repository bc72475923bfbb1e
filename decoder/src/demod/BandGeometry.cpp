/*
 * Derives the spectrum grid from the sample rate, rounding lengths to whole samples but not the
 * hop.
 */
#include "demod/BandGeometry.h"

#include <algorithm>

namespace aledec::demod {

BandGeometry makeGeometry(double sampleRate, int64_t requestedFftLength) {
    BandGeometry g;
    // Negated so that a NaN rate fails too.
    if (!(sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate))
        return g;
    // Zero or negative lengths get the fine grid.
    const double requestedBinHz = requestedFftLength > 0 ? sampleRate / double(requestedFftLength) : 0.0;
    const double gridHz = requestedBinHz > 47.0 ? 125.0 : 62.5;
    g.sampleRate = sampleRate;
    g.windowLength = std::max(1, int(std::lround(sampleRate * 0.008)));
    g.fftLength = std::max(g.windowLength, int(std::lround(sampleRate / gridHz)));
    // Follows the rounded length: on the fine grid 11025 Hz gives 176 bins of 62.64 Hz.
    g.binHz = sampleRate / g.fftLength;
    g.hop = sampleRate * 0.008 / kTicksPerSymbol;
    g.toneStep = std::max(1, int(std::lround(250.0 / g.binHz)));
    return g;
}

} // namespace aledec::demod
