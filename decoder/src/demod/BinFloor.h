#pragma once
// Per-bin noise floor of the shared spectrum. A steady carrier, or the
// sidelobes of a strong call beside a weak one, lifts a bin for seconds;
// tones of a call occupy a bin for a symbol now and then. Every stored bin's
// energy is divided by its floor before anything reads it, so a lifted bin
// is measured against its own level, not taken for a tone.
//
// The floor follows the mean of a bin's energies over the frames of each
// work step, each clipped at twice the floor (a call's tones, on for a
// fraction of the symbols, barely raise it), halfway per step; a bin's first
// step sets it outright. Steps overlap: the frames transformed in one step
// are divided by the floor of the steps before, while that floor is updated
// from the frames of the previous step (three floors in rotation: the one
// their rows were divided by, the current one, the next one).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "demod/EnergyRing.h"

namespace aledec::demod {

class BinFloor {
public:
    void reset(int width);
    // 1 / floor of every stored bin, for the frames transformed now.
    const float *scale() const { return slots_[current_].scale.data(); }
    // Bins [begin, end) of the next floor from the rows of frames
    // [first, first + count), which were divided by the previous scale.
    void update(const EnergyRing &ring, int64_t first, int64_t count, std::size_t begin, std::size_t end);
    // Once every bin is updated: the next floor becomes the current one.
    void advance() {
        current_ = (current_ + 1) % 3;
        ++steps_;
    }
    std::size_t bytes() const;

private:
    static constexpr std::size_t kBlockBins = 32;
    static constexpr int64_t kBlockEvery = 4; // steps between new block levels
    struct Slot {
        std::vector<float> floor; // 0: not yet known
        std::vector<float> level; // what the rows are divided by; 0: nothing yet
        std::vector<float> scale; // 1 / level, or 1
    };
    void setLevels(Slot &slot, std::size_t begin, std::size_t end);
    Slot slots_[3];
    int current_ = 0;
    int64_t steps_ = 0;
    std::vector<float> blockLevel_; // of each block of kBlockBins bins, renewed every kBlockEvery steps
};

} // namespace aledec::demod
