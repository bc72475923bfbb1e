#pragma once
// The last few hundred frames of the shared spectrum: per frame, the energy of
// every bin that some channel's tones use, stored as bfloat16 (the upper half
// of an IEEE float: 8 significant bits are plenty for decisions on energies).

#include <bit>
#include <cstdint>
#include <vector>

namespace aledec::demod {

inline uint16_t packEnergy(float e)
{
    if (!(e > 0.0f))
        return 0;
    const uint32_t bits = std::bit_cast<uint32_t>(e);
    const uint32_t rounded = bits + 0x7FFFu + ((bits >> 16) & 1u);
    return uint16_t(rounded >> 16);
}
inline float unpackEnergy(uint16_t v) { return std::bit_cast<float>(uint32_t(v) << 16); }

class EnergyRing {
public:
    void reset(int rows, int firstBin, int width)
    {
        rows_ = rows;
        firstBin_ = firstBin;
        width_ = width;
        data_.assign(size_t(rows) * size_t(width), 0);
    }
    int rows() const { return rows_; }
    int firstBin() const { return firstBin_; }
    int width() const { return width_; }
    // Row of frame `tick` (tick ≥ 0); bin k lives at index k − firstBin().
    uint16_t *row(int64_t tick) { return data_.data() + size_t(tick % rows_) * size_t(width_); }
    const uint16_t *row(int64_t tick) const { return data_.data() + size_t(tick % rows_) * size_t(width_); }

private:
    int rows_ = 1;
    int firstBin_ = 0;
    int width_ = 0;
    std::vector<uint16_t> data_;
};

} // namespace aledec::demod
