#include "demod/ChannelPlan.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace aledec::demod {
namespace {

// Baseband frequency of a channel's tone 0 (750 Hz audio).
double toneZeroHz(double dial, double centreHz) {
    return dial > 0 ? dial + 750.0 - centreHz : -dial - 750.0 - centreHz;
}

int64_t detectorKey(int direction, int baseBin) { return (int64_t(baseBin) << 1) | (direction > 0 ? 1 : 0); }

} // namespace

ChannelPlan makeChannelPlan(std::span<const double> channels, double centreHz, const BandGeometry &g) {
    ChannelPlan plan;
    if (!g.valid() || !std::isfinite(centreHz))
        return plan;
    const double edge = g.sampleRate * 0.5 - kBandMarginHz;
    const double reachBins = (kMaxOffsetHz + 0.5 * g.binHz) / g.binHz;
    std::unordered_map<int64_t, size_t> index;
    for (size_t i = 0; i < channels.size(); ++i) {
        const double dial = channels[i];
        if (!std::isfinite(dial) || dial == 0.0)
            continue;
        const int direction = dial > 0 ? 1 : -1;
        const double f0 = toneZeroHz(dial, centreHz);
        const double f7 = f0 + direction * 1750.0;
        if (std::min(f0, f7) - kMaxOffsetHz < -edge || std::max(f0, f7) + kMaxOffsetHz > edge)
            continue;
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
                d.distanceHz = distance;
                plan.detectors.push_back(d);
            } else if (distance < plan.detectors[it->second].distanceHz) {
                plan.detectors[it->second].channel = int64_t(i);
                plan.detectors[it->second].distanceHz = distance;
            }
        }
    }
    std::sort(plan.detectors.begin(), plan.detectors.end(), [](const Detector &a, const Detector &b) {
        return a.lowBin() != b.lowBin() ? a.lowBin() < b.lowBin() : a.direction < b.direction;
    });
    if (!plan.detectors.empty()) {
        int lo = plan.detectors.front().lowBin();
        int hi = lo;
        for (const Detector &d : plan.detectors)
            hi = std::max(hi, d.highBin());
        plan.firstBin = lo;
        plan.width = hi - lo + 1;
    }
    return plan;
}

} // namespace aledec::demod
