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

private:
    // Detectors 8g to 8g + 7 as group g, where their columns lie within
    // kGroupColumns of the first: one read of the row then holds all their
    // hard decisions. Per byte of `offsets` and `flips`, each one's column
    // less `first` and its tribit flip; `reach` marks the bytes up to the
    // farthest column. first = kNoGroup: the columns lie farther apart.
    struct Group {
        static constexpr uint32_t kNoGroup = UINT32_MAX;
        uint32_t first = kNoGroup;
        uint32_t reach = 0;
        uint64_t offsets = 0;
        uint64_t flips = 0;
    };
    static constexpr std::size_t kGroupSize = 8;
    static constexpr uint32_t kGroupColumns = 32;
    std::vector<uint32_t> columns_; // index into the rows; bit 31: LSB
    std::vector<Group> groups_;
    void pickEach(const uint8_t *hard, std::size_t begin, std::size_t end, uint8_t *tribits) const;
};

} // namespace aledec::demod
