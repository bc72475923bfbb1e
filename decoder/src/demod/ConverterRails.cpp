#include "demod/ConverterRails.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Values alternate I, Q: value i belongs to part i % 2. A NaN never
    // becomes an extreme.
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four values at a time, lanes I, Q, I, Q.
    __m128 high = _mm_setr_ps(highest_[0], highest_[1], highest_[0], highest_[1]);
    __m128 low = _mm_setr_ps(lowest_[0], lowest_[1], lowest_[0], lowest_[1]);
    for (; i + 4 <= look.count; i += 4) {
        const __m128 v = _mm_loadu_ps(look.values.data() + i);
        high = _mm_max_ps(v, high); // the second where either is NaN
        low = _mm_min_ps(v, low);
    }
    float h[4];
    float l[4];
    _mm_storeu_ps(h, high);
    _mm_storeu_ps(l, low);
    highest_ = {std::max(h[0], h[2]), std::max(h[1], h[3])};
    lowest_ = {std::min(l[0], l[2]), std::min(l[1], l[3])};
#endif
    for (; i < look.count; ++i) {
        const float v = look.values[i];
        highest_[i % 2] = v > highest_[i % 2] ? v : highest_[i % 2];
        lowest_[i % 2] = v < lowest_[i % 2] ? v : lowest_[i % 2];
    }
    // Of I and Q, how many values lie at their highest and at their lowest:
    // one of each is there by definition. An extreme of 0 (silence) is no rail.
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const float top[2] = {highest_[0] > 0.0f ? kRailShare * highest_[0] : kNone,
                          highest_[1] > 0.0f ? kRailShare * highest_[1] : kNone};
    const float bottom[2] = {lowest_[0] < 0.0f ? kRailShare * lowest_[0] : -kNone,
                             lowest_[1] < 0.0f ? kRailShare * lowest_[1] : -kNone};
    int atTop[2] = {0, 0};
    int atBottom[2] = {0, 0};
    i = 0;
#if defined(__SSE2__)
    const __m128 tops = _mm_setr_ps(top[0], top[1], top[0], top[1]);
    const __m128 bottoms = _mm_setr_ps(bottom[0], bottom[1], bottom[0], bottom[1]);
    __m128i tally = _mm_setzero_si128(); // less one per value at the top, by lane
    __m128i fall = _mm_setzero_si128();  // the same at the bottom
    for (; i + 4 <= look.count; i += 4) {
        const __m128 v = _mm_loadu_ps(look.values.data() + i);
        tally = _mm_add_epi32(tally, _mm_castps_si128(_mm_cmpge_ps(v, tops)));
        fall = _mm_add_epi32(fall, _mm_castps_si128(_mm_cmple_ps(v, bottoms)));
    }
    int32_t t[4];
    int32_t b[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(t), tally);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(b), fall);
    atTop[0] = -(t[0] + t[2]);
    atTop[1] = -(t[1] + t[3]);
    atBottom[0] = -(b[0] + b[2]);
    atBottom[1] = -(b[1] + b[3]);
#endif
    for (; i < look.count; ++i) {
        const float v = look.values[i];
        atTop[i % 2] += v >= top[i % 2] ? 1 : 0;
        atBottom[i % 2] += v <= bottom[i % 2] ? 1 : 0;
    }
    const auto beyondTheFirst = [](int n) { return std::max(0, n - 1); };
    const int held = beyondTheFirst(atTop[0]) + beyondTheFirst(atBottom[0]) + beyondTheFirst(atTop[1]) +
                     beyondTheFirst(atBottom[1]);
    const auto bothSides = [&](std::size_t part) { return atTop[part] >= 2 && atBottom[part] >= 2; };
    return held >= kHeld && (bothSides(0) || bothSides(1));
}

} // namespace aledec::demod
