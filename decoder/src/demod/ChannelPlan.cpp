/*
 * Turns signed dial frequencies into a sorted list of detectors, the span of spectrum bins they
 * need, and a table for looking up channels by measured frequency. makeChannelPlan walks the
 * channels once, merging detectors that fall on the same bin and sideband, then sorts and sizes
 * the result. channelNear later searches the table by bisection, so it depends on the order and
 * the removal of duplicates done there.
 */
#include "demod/ChannelPlan.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace aledec::demod {
namespace {

// Baseband frequency of a channel's tone 0 (750 Hz audio).
double toneZeroHz(double dial, double centreHz) {
    // A negative dial means lower sideband, where audio is subtracted from the carrier: with
    // centre 7000000, dial -7100000 gives 7100000 - 750 - 7000000 = 99250 Hz.
    return dial > 0 ? dial + 750.0 - centreHz : -dial - 750.0 - centreHz;
}

// The lowest bit holds the sideband, so both sidebands can own a detector on one bin; negative
// bins stay distinct too (bin -3 gives -5 for USB, -6 for LSB).
int64_t detectorKey(int direction, int baseBin) { return (int64_t(baseBin) << 1) | (direction > 0 ? 1 : 0); }

} // namespace

ChannelPlan makeChannelPlan(std::span<const double> channels, double centreHz, const BandGeometry &g) {
    ChannelPlan plan;
    if (!g.valid() || !std::isfinite(centreHz))
        return plan;
    const double edge = g.sampleRate * 0.5 - kBandMarginHz;
    // The extra half bin makes the interval at least one bin wide, so a channel finds a bin
    // however coarse the grid.
    const double reachBins = (kMaxOffsetHz + 0.5 * g.binHz) / g.binHz;
    std::unordered_map<int64_t, size_t> index;
    // Each detector goes to the channel whose nominal tone 0 lies nearest to
    // its bin; the first listed of equally near ones.
    std::vector<double> distanceHz;
    for (size_t i = 0; i < channels.size(); ++i) {
        const double dial = channels[i];
        if (!std::isfinite(dial) || dial == 0.0)
            continue;
        const int direction = dial > 0 ? 1 : -1;
        const double f0 = toneZeroHz(dial, centreHz);
        const double f7 = f0 + direction * 1750.0;
        // Tone 7 is the lowest frequency on LSB and the highest on USB, hence the min and max.
        if (std::min(f0, f7) - kMaxOffsetHz < -edge || std::max(f0, f7) + kMaxOffsetHz > edge)
            continue;
        plan.channelTones.push_back({direction, f0, int64_t(i)});
        const double p = f0 / g.binHz;
        for (int b = int(std::ceil(p - reachBins)); b <= int(std::floor(p + reachBins)); ++b) {
            const double distance = std::fabs(b * g.binHz - f0);
            const auto [it, added] = index.try_emplace(detectorKey(direction, b), plan.detectors.size());
            if (added) {
                Detector d;
                d.baseBin = b;
                d.direction = direction;
                d.toneStepOf = g.toneStep;
                d.channel = int64_t(i);
                d.nominalBin = p;
                plan.detectors.push_back(d);
                distanceHz.push_back(distance);
            } else if (distance < distanceHz[it->second]) {
                plan.detectors[it->second].channel = int64_t(i);
                plan.detectors[it->second].nominalBin = p;
                distanceHz[it->second] = distance;
            }
        }
    }
    // The positions held in index and distanceHz are void after this sort, so channels must all be
    // assigned before it.
    std::sort(plan.detectors.begin(), plan.detectors.end(), [](const Detector &a, const Detector &b) {
        return a.lowBin() != b.lowBin() ? a.lowBin() < b.lowBin() : a.direction < b.direction;
    });
    // The bins either side of every tone are read too (ToneOffset).
    if (!plan.detectors.empty()) {
        int lo = plan.detectors.front().lowBin();
        int hi = lo;
        for (const Detector &d : plan.detectors)
            hi = std::max(hi, d.highBin());
        constexpr int kMargin = kBaseBins / 2;
        plan.firstBin = std::max(lo - 1 - kMargin, -(g.fftLength / 2));
        // Counted from the clamped firstBin. With lo 100, hi 128 and a margin of 16, firstBin is
        // 83 and width 63, ending at bin 145.
        plan.width = hi + 2 + kMargin - plan.firstBin;
    }
    auto order = [](const ChannelPlan::ChannelTone &a, const ChannelPlan::ChannelTone &b) {
        if (a.direction != b.direction)
            return a.direction < b.direction;
        return a.hz != b.hz ? a.hz < b.hz : a.channel < b.channel;
    };
    std::sort(plan.channelTones.begin(), plan.channelTones.end(), order);
    const auto same = [](const ChannelPlan::ChannelTone &a, const ChannelPlan::ChannelTone &b) {
        return a.direction == b.direction && a.hz == b.hz;
    };
    // std::unique keeps the first of each equal run, which the sort made the lowest channel index.
    plan.channelTones.erase(std::unique(plan.channelTones.begin(), plan.channelTones.end(), same),
                            plan.channelTones.end());
    plan.channelTones.shrink_to_fit();
    return plan;
}

int64_t ChannelPlan::channelNear(int direction, double toneZeroHz, int64_t fallback) const {
    const auto first = std::lower_bound(channelTones.begin(), channelTones.end(), direction,
                                        [](const ChannelTone &t, int d) { return t.direction < d; });
    const auto last = std::upper_bound(first, channelTones.end(), direction,
                                       [](int d, const ChannelTone &t) { return d < t.direction; });
    if (first == last || !std::isfinite(toneZeroHz))
        return fallback;
    const auto above =
        std::lower_bound(first, last, toneZeroHz, [](const ChannelTone &t, double hz) { return t.hz < hz; });
    if (above == first)
        return above->channel;
    const auto below = above - 1;
    // Must precede the reads of above below, since last cannot be dereferenced.
    if (above == last)
        return below->channel;
    const double dAbove = above->hz - toneZeroHz;
    const double dBelow = toneZeroHz - below->hz;
    if (dAbove != dBelow)
        return dAbove < dBelow ? above->channel : below->channel;
    // Exactly midway, such as 1050 Hz between tones at 1000 and 1100, the channel listed first
    // wins.
    return std::min(above->channel, below->channel);
}

} // namespace aledec::demod
