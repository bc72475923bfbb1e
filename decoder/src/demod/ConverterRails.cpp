#include "demod/ConverterRails.h"

#include <algorithm>
#include <cmath>

namespace aledec::demod {
namespace {

// A value within this share of its extreme lies at the rail: one step of a
// 16-bit converter, so 32767/32768 is at a rail of 1, and a float rail is
// met exactly.
constexpr float kRailShare = 1.0f - 1.0f / 32768.0f;
// Values at the rails a frame must hold beyond the one on each side that
// defines the extreme: a converter clipping at 1.1 times its range holds a
// quarter of them there, a lightning crash past it nearly all, while noise
// on a converter's few steps meets its extreme again now and then.
constexpr int kHeld = 8;

} // namespace

void ConverterRails::reset() {
    highest_ = {};
    lowest_ = {};
}

bool ConverterRails::heldAfter(const Look &look) {
    for (std::size_t i = 0; i < look.count; ++i) {
        const float v = look.values[i];
        if (!std::isfinite(v))
            continue;
        highest_[i % 2] = std::max(highest_[i % 2], v);
        lowest_[i % 2] = std::min(lowest_[i % 2], v);
    }
    // Of I and Q, how many values lie at their highest and at their lowest:
    // one of each is there by definition.
    int high[2] = {0, 0};
    int low[2] = {0, 0};
    for (std::size_t i = 0; i < look.count; ++i) {
        const float v = look.values[i];
        const std::size_t part = i % 2;
        if (highest_[part] > 0.0f && v >= kRailShare * highest_[part])
            ++high[part];
        else if (lowest_[part] < 0.0f && v <= kRailShare * lowest_[part])
            ++low[part];
    }
    const auto beyondTheFirst = [](int n) { return std::max(0, n - 1); };
    const int held =
        beyondTheFirst(high[0]) + beyondTheFirst(low[0]) + beyondTheFirst(high[1]) + beyondTheFirst(low[1]);
    const auto bothSides = [&](std::size_t part) { return high[part] >= 2 && low[part] >= 2; };
    return held >= kHeld && (bothSides(0) || bothSides(1));
}

} // namespace aledec::demod
