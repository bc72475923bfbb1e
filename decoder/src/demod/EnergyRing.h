#pragma once
// The last few hundred frames of the shared spectrum: per frame, the energy of
// every bin that some channel's tones use, stored as bfloat16 (the upper half
// of an IEEE float: 8 significant bits are plenty for decisions on energies),
// and every detector's hard symbol decision.

#include <algorithm>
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
        fullScale_.assign(size_t(rows_), 0);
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
    // Whether the newest samples of frame `tick` (those no earlier frame
    // held) reach the recording's full scale (BandAnalyser::frame).
    void setFullScale(int64_t tick, bool reached) { fullScale_[size_t(tick % rows_)] = reached ? 1 : 0; }
    bool fullScale(int64_t tick) const { return fullScale_[size_t(tick % rows_)] != 0; }
    // Whether any sample of frames [first, last] reaches it (first ≥ 0, the frames still kept).
    bool fullScaleWithin(int64_t first, int64_t last) const {
        for (int64_t t = first; t <= last; ++t)
            if (fullScale(t))
                return true;
        return false;
    }
    std::size_t bytes() const {
        return data_.size() * sizeof(uint16_t) + tribits_.size() + fullScale_.size();
    }

private:
    int rows_ = 1;
    int tribitRows_ = 1;
    int firstBin_ = 0;
    int width_ = 0;
    std::vector<uint16_t> data_;
    std::size_t detectors_ = 0;
    std::vector<uint8_t> tribits_;
    std::vector<uint8_t> fullScale_; // per row
};

} // namespace aledec::demod
