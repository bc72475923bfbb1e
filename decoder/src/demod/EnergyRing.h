#pragma once
// The last few hundred frames of the shared spectrum: per frame, the energy of
// every bin that some channel's tones use, stored as bfloat16 (the upper half
// of an IEEE float: 8 significant bits are plenty for decisions on energies),
// and the hard symbol decision of every possible detector position.

#include <algorithm>
#include <bit>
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

class EnergyRing {
public:
    // rows: frames of energies kept; hardRows: frames of hard decisions kept
    // (they are read only in the frame they belong to).
    void reset(int rows, int hardRows, int firstBin, int width) {
        rows_ = std::max(rows, 1);
        hardRows_ = std::max(hardRows, 1);
        firstBin_ = firstBin;
        width_ = width;
        data_.assign(size_t(rows_) * size_t(width), 0);
        hard_.assign(size_t(hardRows_) * size_t(width), 0);
    }
    int rows() const { return rows_; }
    int firstBin() const { return firstBin_; }
    int width() const { return width_; }
    // Row of frame `tick` (tick ≥ 0); bin k lives at index k − firstBin().
    uint16_t *row(int64_t tick) { return data_.data() + size_t(tick % rows_) * size_t(width_); }
    const uint16_t *row(int64_t tick) const { return data_.data() + size_t(tick % rows_) * size_t(width_); }

    // Hard decisions of frame `tick`: at index j the tribit of the strongest of
    // the eight bins j, j + step, …, j + 7·step (tone n at bin j + n·step).
    uint8_t *hard(int64_t tick) { return hard_.data() + size_t(tick % hardRows_) * size_t(width_); }
    const uint8_t *hard(int64_t tick) const {
        return hard_.data() + size_t(tick % hardRows_) * size_t(width_);
    }
    std::size_t bytes() const { return data_.size() * sizeof(uint16_t) + hard_.size(); }

private:
    int rows_ = 1;
    int hardRows_ = 1;
    int firstBin_ = 0;
    int width_ = 0;
    std::vector<uint16_t> data_;
    std::vector<uint8_t> hard_;
};

} // namespace aledec::demod
