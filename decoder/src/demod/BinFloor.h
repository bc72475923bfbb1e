#pragma once
// Per-bin noise floor of the shared spectrum. A steady carrier, or the
// sidelobes of a strong call beside a weak one, lifts a bin for seconds;
// tones of a call occupy a bin for a symbol now and then. Every stored bin's
// energy is divided by a level before anything reads it, so a lifted bin is
// measured against its own floor, not taken for a tone.
//
// A bin's floor starts at the median of its first step's energies, then
// follows the mean of one frame in four of each work step, each clipped at
// twice the floor (a call's tones, on for a fraction of the symbols, barely
// raise it), a tenth of the way per step; it doubles per step while every
// frame lies above the clip and drops at once when the bin goes quiet. The
// level is the bin's own floor where that lies clearly above its base level
// (the lower quartile of the 32 floors centred on it, 2 kHz on the finer
// grids, renewed every fourth step), else the base level: estimation noise
// and a call's uneven use of its tones then do not tilt the tones against
// each other, while the level still follows the slope that a strong call's
// leakage puts across a weak call's tones nearby. (Over 16 floors, a weak
// call's own tones and their neighbours filled most of the window beside a
// strong call, and at some offsets to the grid its words were read as
// another word for seconds.) Bins near a strong signal
// are marked leaky (BandAnalyser reads them through a second window too).
// Every decision is made around each bin, none per fixed block of bins, so
// how a call is read does not depend on where its tones fall against the
// grid. Steps overlap: the frames transformed in one step are divided by the
// levels of the steps before, while they are updated from the frames of the
// previous step (three sets in rotation: the one those rows were divided by,
// the current one, the next).

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "demod/BandGeometry.h"
#include "demod/EnergyRing.h"
#include "engine/Demodulator.h"

namespace aledec::demod {

class BinFloor {
public:
    void reset(int width);
    // 1 / level of every stored bin, for the frames transformed now.
    const float *scale() const { return slots_[current_].scale.data(); }
    // Bins [begin, end) of the next floor from the rows of frames
    // [first, first + count), which were divided by the previous scale.
    void update(const EnergyRing &ring, int64_t first, int64_t count, std::size_t begin, std::size_t end);
    // Once every bin is updated: the next floor becomes the current one (the
    // leaky bins are marked on parallelFor's threads, or on this one).
    void advance(const ParallelFor &parallelFor = {});
    // Marks the leaky bins for the next step from this step's floors (once
    // every bin is updated; advance does it when nothing has).
    void markLeakyBins(const ParallelFor &parallelFor = {});
    // Runs of bins, for the frames transformed now, within kLeakReachBins of
    // a strong signal (a bin's energy in the last step kStrongPeak above the
    // quietest base level there), kFarLeakReachBins while one is far stronger,
    // so that its spectral leakage, not noise, may fill them; empty when there
    // is none.
    const std::vector<BinRange> &leaky() const { return leaky_; }
    // The level of the noise around stored bin j, whatever its own floor (a
    // carrier's or a clipping product's): its base level; 0 while not known.
    float baseLevel(std::size_t j) const { return binBase_[j]; }
    static constexpr std::size_t kBaseBins = std::size_t(demod::kBaseBins);
    // Bins updated by one task (update's ranges begin at multiples of it).
    static constexpr std::size_t kUpdateBins = 8192;
    std::size_t bytes() const;

private:
    static constexpr int64_t kBaseEvery = 4; // steps between new base levels
    struct Slot {
        std::vector<float> floor; // 0: not yet known
        std::vector<float> level; // what the rows are divided by; 0: nothing yet
        std::vector<float> scale; // 1 / level, or 1
    };
    void setLevels(Slot &slot, std::size_t begin, std::size_t end);
    void setBaseLevels(const Slot &slot, std::size_t begin, std::size_t end, bool renew);
    Slot slots_[3];
    int current_ = 0;
    int64_t steps_ = 0;
    std::vector<float> binPeak_;      // of each bin, its largest energy in the last step
    std::vector<float> binBase_;      // of each bin, the level of the bins around it (setLevels)
    std::vector<BinRange> leaky_;     // leaky()
    std::vector<BinRange> nextLeaky_; // leaky() from the next step on
    bool marked_ = false;             // nextLeaky_ is this step's
    struct RangeExtremes {
        float highest = 0.0f;
        float quietest = 0.0f;
        bool noted = false;
    };
    std::vector<RangeExtremes> ranges_; // of each update task's bins, this step
    void noteRange(std::size_t begin, std::size_t end);
    std::pair<float, float> bandExtremes();
    std::vector<uint8_t> leakyMask_; // of each bin, 1 when leaky (markLeakyBins)
    // Per stretch of bins marked at once, its sliding extremes and the room they take.
    std::vector<std::array<std::vector<float>, 4>> scratch_;
    void markLeakyStretch(std::size_t begin, std::size_t end, std::size_t reach,
                          std::array<std::vector<float>, 4> &room);
};

} // namespace aledec::demod
