#include "demod/ConverterRails.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    // Values alternate I, Q; `part` is i % 2. A NaN never becomes an extreme.
    for (std::size_t i = 0; i < look.count; ++i) {
        const float v = look.values[i];
        highest_[i % 2] = v > highest_[i % 2] ? v : highest_[i % 2];
        lowest_[i % 2] = v < lowest_[i % 2] ? v : lowest_[i % 2];
    }
    // Of I and Q, how many values lie at their highest and at their lowest:
    // one of each is there by definition. An extreme of 0 (silence) is no rail.
    const float top[2] = {
        highest_[0] > 0.0f ? kRailShare * highest_[0] : std::numeric_limits<float>::infinity(),
        highest_[1] > 0.0f ? kRailShare * highest_[1] : std::numeric_limits<float>::infinity()};
    const float bottom[2] = {
        lowest_[0] < 0.0f ? kRailShare * lowest_[0] : -std::numeric_limits<float>::infinity(),
        lowest_[1] < 0.0f ? kRailShare * lowest_[1] : -std::numeric_limits<float>::infinity()};
    int high[2] = {0, 0};
    int low[2] = {0, 0};
    for (std::size_t i = 0; i < look.count; ++i) {
        const float v = look.values[i];
        high[i % 2] += v >= top[i % 2] ? 1 : 0;
        low[i % 2] += v <= bottom[i % 2] ? 1 : 0;
    }
    const auto beyondTheFirst = [](int n) { return std::max(0, n - 1); };
    const int held =
        beyondTheFirst(high[0]) + beyondTheFirst(low[0]) + beyondTheFirst(high[1]) + beyondTheFirst(low[1]);
    const auto bothSides = [&](std::size_t part) { return high[part] >= 2 && low[part] >= 2; };
    return held >= kHeld && (bothSides(0) || bothSides(1));
}

} // namespace aledec::demod
