#pragma once
// From the recording's channel list to the set of tone detectors.
//
// A detector reads eight bins of the shared spectrum, toneStep bins apart:
// baseBin for tone 0 (750 Hz) and baseBin + direction·toneStep·n for tone n
// (direction +1 on USB, −1 on LSB, where audio runs downwards in RF). Every
// channel gets the detectors whose tone 0 lies within the offset tolerance of
// its nominal tone 0; channels closer together than a bin share detectors, so
// the number of detectors is bounded by the number of bins, whatever the
// length of the list. A detector's words belong to the listed channel nearest
// to the tone 0 measured from the word (the lowest index among equals), or
// else nearest to the detector's own bin. Channels whose tones (with the
// tolerance) do not fit inside the recorded band are skipped.

#include <cstdint>
#include <span>
#include <vector>

#include "demod/BandGeometry.h"

namespace aledec::demod {

inline constexpr double kMaxOffsetHz = 60.0;   // transmitter offset tolerated
inline constexpr double kBandMarginHz = 150.0; // kept clear of the recording's band edges

struct Detector {
    int32_t baseBin = 0;
    int32_t direction = 1; // +1 USB, −1 LSB
    int64_t channel = 0;   // index into the channel list
    double nominalBin = 0; // the channel's nominal tone 0, in bins

    int bin(int tone) const { return baseBin + direction * tone * toneStepOf; }
    int lowBin() const { return direction > 0 ? baseBin : baseBin - 7 * toneStepOf; }
    int highBin() const { return direction > 0 ? baseBin + 7 * toneStepOf : baseBin; }
    int32_t toneStepOf = 4;
};

struct ChannelPlan {
    std::vector<Detector> detectors; // sorted by lowBin
    // Bins stored: from the lowest bin any detector reads less one to the
    // highest one read plus one, and half of kBaseBins more either side
    // (within the transform), so that the bins whose floors give a read bin's
    // base level (BinFloor) lie around it whatever the channel list: what is
    // found on a channel does not depend on where the others listed begin.
    int firstBin = 0;
    int width = 0;

    // Baseband frequency of tone 0 of every channel served, by sideband and
    // frequency; of equal ones only the lowest index.
    struct ChannelTone {
        int direction;
        double hz;
        int64_t channel;
    };
    std::vector<ChannelTone> channelTones;
    // The channel whose tone 0 lies nearest to toneZeroHz on that sideband, or
    // `fallback` when none is listed there.
    int64_t channelNear(int direction, double toneZeroHz, int64_t fallback) const;
};

ChannelPlan makeChannelPlan(std::span<const double> channels, double centreHz, const BandGeometry &geometry);

} // namespace aledec::demod
