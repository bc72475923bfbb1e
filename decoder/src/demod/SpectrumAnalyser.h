#pragma once
// The shared short-time spectrum: one frame of windowLength complex samples in,
// the energies of bins [firstBin, firstBin + width) out (bin k at k·binHz from
// the recording's centre, negative k below it). One FFT plan per transform
// length, made once and kept; frames may be computed on any thread at once.

#include <complex>
#include <cstdint>
#include <vector>

#include "demod/SpectrumGeometry.h"

namespace aledec::demod {

class SpectrumAnalyser {
public:
    void configure(const SpectrumGeometry &geometry, int64_t windowType, int firstBin, int width);
    // samples: geometry.windowLength values; row: width packed energies.
    void frame(const std::complex<float> *samples, uint16_t *row) const;

private:
    SpectrumGeometry geometry_;
    std::vector<float> window_;
    std::vector<int> binIndex_; // transform output index of each stored bin
    void *plan_ = nullptr;      // fftwf_plan, owned by the plan cache
};

} // namespace aledec::demod
