#pragma once
// The shared short-time spectrum: one frame of windowLength complex samples in,
// the energies of bins [firstBin, firstBin + width) out (bin k at k·binHz from
// the recording's centre, negative k below it). One FFT plan per transform
// length, made once and kept; frames may be computed on any thread at once.

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "demod/BandGeometry.h"

namespace aledec::demod {

class BandAnalyser {
public:
    void configure(const BandGeometry &geometry, int64_t windowType, int firstBin, int width);
    // Writes a frame's windowLength samples to the array it is given.
    using FrameFill = std::function<void(std::complex<float> *)>;
    // The frame `fill` writes in; row: width packed energies, each times its
    // bin's scale (of width) when given; hard: width hard decisions (see
    // EnergyRing::hard). leaky: the runs of bins where a strong call's
    // leakage fills the bins (BinFloor::leaky, and joinStrongBins when
    // scale is given); there a bin's
    // energy is the lower of the frame window's and the frame window times a
    // Hann window's, whose sidelobes fall far faster: a tone keeps its energy,
    // a distant strong call's leakage mostly goes.
    // Returns whether the frame holds no noise (blankClicks), so its tones
    // may tie. tieSeed: the frame's seed for hardDecisions.
    bool frame(const FrameFill &fill, uint16_t *row, uint8_t *hard, const float *scale = nullptr,
               std::span<const BinRange> leaky = {}, uint32_t tieSeed = 0) const;

private:
    void lowerLeakage(const std::complex<float> *out, std::size_t first, std::size_t end, uint16_t *row,
                      const float *scale) const;

    BandGeometry geometry_;
    std::vector<float> window_;
    bool rectangular_ = true;
    bool highSidelobes_ = true; // the frame window (rectangular, Tukey) leaks far
    int hannShift_ = 2;         // transform bins per cycle over the frame
    std::vector<int> binIndex_; // transform output index of each stored bin
    struct PlanTable;
    std::shared_ptr<PlanTable> table_; // keeps the plans alive while this analyser lives
    void *plan_ = nullptr;             // fftwf_plan, owned by the table
};

// Noise blanker for impulsive noise: clicks are short and wide-band, ALE
// symbols long and narrow. The frame's level is the third highest mean power
// of its eight parts (a click touches at most two); samples more than 13 dB
// above it are set to zero. A frame without such samples is left untouched.
// Returns whether the frame holds no noise: every sample of one power
// (silence, a constant), nothing left once blanked, or a power so small that
// its spectrum's energies leave the range of floats.
bool blankClicks(std::complex<float> *samples, std::size_t count);

// Energies |x|² of count interleaved complex values, each times its scale
// when scale is given, packed (EnergyRing).
void packEnergies(const float *interleaved, std::size_t count, uint16_t *packed,
                  const float *scale = nullptr);

// Energies of count consecutive transform outputs (interleaved from `at`)
// where a strong call's leakage may fill them: each the lower of the frame
// window's |x|² and that of the frame window times a periodic Hann,
// x − (x[−shift] + x[+shift]) / 2, where the taper keeps less than a quarter
// of it; times its scale when given, packed (EnergyRing). The outputs shift
// before the first and after the last must exist.
void packLowerLeakage(const float *at, std::size_t count, std::size_t shift, uint16_t *packed,
                      const float *scale = nullptr);

// The runs of `leaky` joined with the bins within kLeakReachBins (or
// kFarLeakReachBins, where a bin lies kFarLeakPeak above its level) of a bin
// of `row` (width packed energies, each over its bin's level) lying
// kStrongPeak above its level: a strong signal that began after the leaky
// bins were marked (they follow the frames a step or two behind), whose
// leakage fills those bins already. False, and `joined` untouched, when no
// bin is that strong.
bool joinStrongBins(const uint16_t *row, std::size_t width, std::span<const BinRange> leaky,
                    std::vector<BinRange> &joined);

// Hard decisions of one frame for every detector position (EnergyRing::hard):
// the tribit of the strongest of the eight tones (the lowest of those that
// tie). Where the eight tie (tonesTie) there is nothing to decide, and a
// fixed choice would repeat frame after frame, so that every window there
// votes unanimously and looks like a word to be decoded. With guessTies (a
// frame without noise, the only kind whose tones tie) the tone is then a
// guess drawn from tieSeed (the frame's, tieSeedOf), which splits the votes
// as noise does.
void hardDecisions(const uint16_t *row, size_t width, int step, uint8_t *hard, bool guessTies = false,
                   uint32_t tieSeed = 0);
// A frame's seed for the guesses of hardDecisions.
uint32_t tieSeedOf(int64_t tick);

} // namespace aledec::demod
