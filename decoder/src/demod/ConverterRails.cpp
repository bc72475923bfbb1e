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

void ConverterRails::reset() { extremes_ = {}; }

ConverterRails::Extremes ConverterRails::Tally::extremes() const {
#if defined(__SSE2__)
    float h[4];
    float l[4];
    float p[4];
    _mm_storeu_ps(h, high_);
    _mm_storeu_ps(l, low_);
    _mm_storeu_ps(p, power_);
    return {{std::max(h[0], h[2]), std::max(h[1], h[3])},
            {std::min(l[0], l[2]), std::min(l[1], l[3])},
            std::max(p[0], p[2])};
#else
    return e_;
#endif
}

// Both sets of extremes at once: extending by a look's own extremes is
// extending by its values (neither holds a NaN, and both began at 0).
ConverterRails::Extremes ConverterRails::combined(const Extremes &a, const Extremes &b) {
    return {{std::max(a.highest[0], b.highest[0]), std::max(a.highest[1], b.highest[1])},
            {std::min(a.lowest[0], b.lowest[0]), std::min(a.lowest[1], b.lowest[1])},
            std::max(a.power, b.power)};
}

void ConverterRails::prejudge(Look &look, const Extremes &before) {
    look.judgedWith = combined(before, look.own);
    look.held = heldAt(look, look.judgedWith);
    look.judged = true;
}

bool ConverterRails::heldAfter(const Look &look) {
    extremes_ = combined(extremes_, look.own);
    if (!look.judged)
        return heldAt(look, extremes_);
    // Once the rails are reached the extremes stay, and the look was judged
    // against them already.
    if (look.judgedWith == extremes_)
        return look.held;
    return heldAt(look, extremes_);
}

bool ConverterRails::heldAt(const Look &look, const Extremes &e) {
    // Of I and Q, how many values lie at their highest and at their lowest:
    // one of each is there by definition. An extreme of 0 (silence) is no rail.
    if (e == Extremes{})
        return false;
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const float top[2] = {e.highest[0] > 0.0f ? kRailShare * e.highest[0] : kNone,
                          e.highest[1] > 0.0f ? kRailShare * e.highest[1] : kNone};
    const float bottom[2] = {e.lowest[0] < 0.0f ? kRailShare * e.lowest[0] : -kNone,
                             e.lowest[1] < 0.0f ? kRailShare * e.lowest[1] : -kNone};
    int atTop[2] = {0, 0};
    int atBottom[2] = {0, 0};
    std::size_t i = 0;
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
    return (held >= kHeld && (bothSides(0) || bothSides(1))) || heldAtCorners(look, e);
}

bool ConverterRails::heldAtCorners(const Look &look, const Extremes &e) {
    // Samples at the highest |sample|² (within a step of a 16-bit converter
    // in magnitude): one is there by definition; all of them is a signal of
    // constant magnitude, not a converter's corners.
    const float corner = kRailShare * kRailShare * e.power;
    if (e.power <= 0.0f || look.own.power < corner)
        return false;
    int atCorner = 0;
    int samples = 0;
    for (std::size_t i = 0; i + 2 <= look.count; i += 2) {
        const float power = look.values[i] * look.values[i] + look.values[i + 1] * look.values[i + 1];
        atCorner += power >= corner ? 1 : 0;
        ++samples;
    }
    return atCorner - 1 >= kHeld && atCorner < samples;
}

} // namespace aledec::demod
