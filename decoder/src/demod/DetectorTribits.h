#pragma once
// Every detector's hard decision of a frame, picked out of the frame's hard
// decisions by bin (hardDecisions) while they are still in the cache of the
// thread that made them: the detector scan then reads one byte per detector
// in its own order, not the scattered bytes of a whole row.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "demod/ChannelPlan.h"

namespace aledec::demod {

class DetectorTribits {
public:
    // detectors in the bank's order; firstBin: the bin of index 0 of the rows.
    void reset(const std::vector<Detector> &detectors, int firstBin);
    std::size_t size() const { return columns_.size(); }
    // tribits[i]: detector i's tribit in the frame whose hard decisions by bin
    // are `hard` (the tribit at its lowest bin, its MSB flipped on LSB, where
    // the tones run the other way).
    void pick(const uint8_t *hard, uint8_t *tribits) const;
    std::size_t bytes() const;

    // Detectors kSize·g to kSize·g + kSize − 1 as group g, where their columns
    // lie within kColumns of the first (8 within 32: three detectors every
    // half kHz; 64 within 64: both sidebands at every bin): one read of
    // kColumns bytes of the row then holds all their hard decisions. Per
    // detector, its column less `first` and its tribit flip; `reach` marks the
    // bytes up to the farthest column. first = kNoGroup: the columns lie
    // farther apart.
    template <std::size_t kSize, uint32_t kColumns>
    struct Group {
        static constexpr uint32_t kNoGroup = UINT32_MAX;
        uint32_t first = kNoGroup;
        uint64_t reach = 0;
        uint8_t offsets[kSize] = {};
        uint8_t flips[kSize] = {};
    };
    using Wide = Group<64, 64>;
    using Narrow = Group<8, 32>;

private:
    std::vector<uint32_t> columns_; // index into the rows; bit 31: LSB
    std::vector<Wide> wide_;
    std::vector<Narrow> narrow_;
    void pickEach(const uint8_t *hard, std::size_t begin, std::size_t end, uint8_t *tribits) const;
};

} // namespace aledec::demod
