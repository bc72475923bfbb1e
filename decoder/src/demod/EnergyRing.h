#pragma once
// The last few hundred frames of the shared spectrum: per frame, the energy of
// every bin that some channel's tones use, stored as bfloat16 (the upper half
// of an IEEE float: 8 significant bits are plenty for decisions on energies),
// and every detector's hard symbol decision.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace aledec::demod {

inline uint16_t packEnergy(float e) {
    // Rounds to nearest; zero, negative and NaN give 0, infinity and overflow the largest value.
    const uint32_t bits = e > 0.0f ? std::bit_cast<uint32_t>(e) : 0u;
    const uint32_t rounded = (bits + 0x7FFFu + ((bits >> 16) & 1u)) >> 16;
    return uint16_t(rounded < 0x7F80u ? rounded : 0x7F7Fu);
}
inline float unpackEnergy(uint16_t v) { return std::bit_cast<float>(uint32_t(v) << 16); }

// A detector's eight tones whose packed energies lie within this many steps
// of the packing (each under 1 %) of each other carry no symbol: no energy at
// all (silence, a level below the sample format's step) or an unchanging
// spectrum divided by floors that have come to follow it (a constant).
// Noise and signals are never that even.
inline constexpr int kTieSpread = 1;
inline bool tonesTie(uint16_t lowest, uint16_t highest) { return highest - lowest <= kTieSpread; }

class EnergyRing {
public:
    // rows: frames of energies kept; tribitRows: frames of the detectors'
    // hard decisions kept (they are read only in the frame they belong to);
    // detectors: how many there are.
    void reset(int rows, int tribitRows, int firstBin, int width, std::size_t detectors = 0) {
        rows_ = std::max(rows, 1);
        tribitRows_ = std::max(tribitRows, 1);
        firstBin_ = firstBin;
        width_ = width;
        detectors_ = detectors;
        data_.assign(size_t(rows_) * size_t(width), 0);
        tribits_.assign(size_t(tribitRows_) * detectors, 0);
        heldUpTo_.assign(2 * size_t(rows_), 0);
        held_ = 0;
        steady_.assign(size_t(rows_), 0);
        anySteady_.store(false, std::memory_order_relaxed);
    }
    int rows() const { return rows_; }
    int firstBin() const { return firstBin_; }
    int width() const { return width_; }
    // Row of frame `tick` (tick ≥ 0); bin k lives at index k − firstBin().
    uint16_t *row(int64_t tick) { return data_.data() + size_t(tick % rows_) * size_t(width_); }
    const uint16_t *row(int64_t tick) const { return data_.data() + size_t(tick % rows_) * size_t(width_); }

    // The detectors' hard decisions of frame `tick`, in their order: the
    // tribit of each one's strongest tone (DetectorTribits::pick).
    uint8_t *tribits(int64_t tick) { return tribits_.data() + size_t(tick % tribitRows_) * detectors_; }
    const uint8_t *tribits(int64_t tick) const {
        return tribits_.data() + size_t(tick % tribitRows_) * detectors_;
    }
    // Whether frame `tick`'s newest samples (those no earlier frame held) are
    // held at the converter's rails (ConverterRails); frames in order, before
    // the threads that read them start.
    void setAtRails(int64_t tick, bool atRails) {
        held_ += atRails ? 1 : 0;
        heldUpTo_[size_t(tick) % heldUpTo_.size()] = held_;
    }
    // Whether frame `tick` holds no noise. Frames may be stored from several
    // threads at once.
    void setSteady(int64_t tick, bool steady) {
        steady_[size_t(tick % rows_)] = steady ? 1 : 0;
        if (steady && !anySteady_.load(std::memory_order_relaxed))
            anySteady_.store(true, std::memory_order_relaxed);
    }
    // Whether any of frames [first, last] is held at the rails (0 <= first,
    // frames still kept): the running counts differ. They are kept twice as
    // long as the energies, so the count before a window's first frame is
    // still there while the next frames are stored.
    bool fullScaleWithin(int64_t first, int64_t last) const {
        const int64_t before = first > 0 ? heldUpTo_[size_t(first - 1) % heldUpTo_.size()] : 0;
        return heldUpTo_[size_t(last) % heldUpTo_.size()] != before;
    }
    // Whether any frame since the reset held no noise (its tones may tie).
    bool anySteady() const { return anySteady_.load(std::memory_order_relaxed); }
    std::size_t bytes() const {
        return data_.size() * sizeof(uint16_t) + tribits_.size() + heldUpTo_.size() * sizeof(int64_t) +
               steady_.size();
    }

private:
    int rows_ = 1;
    int tribitRows_ = 1;
    int firstBin_ = 0;
    int width_ = 0;
    std::vector<uint16_t> data_;
    std::size_t detectors_ = 0;
    std::vector<uint8_t> tribits_;
    std::vector<int64_t> heldUpTo_; // per frame: frames held at the rails up to it
    int64_t held_ = 0;
    std::vector<uint8_t> steady_; // per row
    std::atomic<bool> anySteady_{false};
};

} // namespace aledec::demod
