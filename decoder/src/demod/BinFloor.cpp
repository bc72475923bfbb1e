#include "demod/BinFloor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/CpuFeatures.h"

namespace aledec::demod {
namespace {

constexpr int kFrameStride = 4;   // frames overlap: one a symbol length apart from the next tells as much
constexpr float kClip = 2.0f;     // energies above kClip × floor count as kClip × floor
constexpr float kFollow = 0.1f;   // share of the distance to the new estimate moved per step
constexpr float kRising = 0.9f;   // clipped mean above this share of the clip: the bin has risen
constexpr float kFallen = 0.25f;  // estimate below this share of the floor: the bin has fallen
constexpr float kOwnFloor = 2.0f; // a bin this far above its base level is divided by its own floor
// Bins marked leaky by one task: each also reads the bins within reach of
// them, a quarter as many again.
constexpr std::size_t kLeakBinsPerTask = 1024;
constexpr std::size_t kLeakTasksInParallel = 8;
// Mean of min(x, kClip) for exponentially distributed noise of mean 1.
const float kClippedMean = 1.0f - std::exp(-kClip);

// The floor after a step from the floor before it and the step's mean of clipped energies: it follows slowly,
// so noise hardly moves it, but doubles each step while every frame lies above the clip (a carrier or a
// strong call beside has come) and drops at once when the bin has gone quiet.
float nextFloor(float floor, float clippedMean) {
    const float estimate = clippedMean / kClippedMean;
    if (clippedMean >= kRising * kClip * floor)
        return kClip * floor;
    if (estimate < kFallen * floor)
        return estimate;
    return floor + kFollow * (estimate - floor);
}

// An estimate that is not a positive number leaves the floor unknown (0).
float knownOrZero(float floor) {
    return floor > 0.0f && floor <= std::numeric_limits<float>::max() ? floor : 0.0f;
}

// The rows of one frame in `stride` of frames [first, first + count).
class StepRows {
public:
    StepRows(const EnergyRing &ring, int64_t first, int64_t count, int64_t stride) {
        for (int64_t t = first; t < first + count; t += stride)
            rows_.push_back(ring.row(t));
    }
    const uint16_t *row(int64_t frame) const { return rows_[size_t(frame)]; }
    int64_t frames() const { return int64_t(rows_.size()); }

private:
    std::vector<const uint16_t *> rows_;
};

// Bins [k, n): the next floor from the floor now and the mean of the step's clipped energies, each
// energy first unscaled by the level its row was divided by (the bins' energies read from bin
// offset `bin`), and each bin's largest unscaled energy to peak. Bins whose floor is not known yet are
// left to the caller; returns whether there are any.
bool nextFloorsScalar(const StepRows &rows, size_t bin, const float *floor, const float *used, size_t k,
                      size_t n, float *out, float *peak) {
    const int64_t frames = rows.frames();
    bool unknown = false;
    for (; k < n; ++k) {
        const float f = floor[k];
        const float u = used[k];
        const float cap = f > 0.0f ? kClip * f : std::numeric_limits<float>::max();
        const float unscale = u > 0.0f ? u : 1.0f;
        float sum = 0.0f;
        float top = 0.0f;
        for (int64_t t = 0; t < frames; ++t) {
            const float e = unpackEnergy(rows.row(t)[bin + k]) * unscale;
            sum += std::min(e, cap);
            top = std::max(top, e);
        }
        out[k] = knownOrZero(nextFloor(f, sum / float(frames)));
        peak[k] = top;
        unknown = unknown || !(f > 0.0f);
    }
    return unknown;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define ALEDEC_AVX2_FLOOR 1

// The same eight bins at a time, for processors with AVX2 (checked once at
// run time); equal to the scalar result bit for bit (the same float
// operations in the same order, no fused multiply-add). Returns how many
// bins it handled; `unknown` tells whether a floor among them is not known yet.
__attribute__((target("avx2"))) size_t nextFloorsAvx2(const StepRows &rows, size_t bin, const float *floor,
                                                      const float *used, size_t n, float *out, float *peak,
                                                      bool &unknown) {
    const int64_t frames = rows.frames();
    const __m256 zero = _mm256_setzero_ps();
    const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max());
    const __m256 frameCount = _mm256_set1_ps(float(frames));
    __m256 allKnown = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256 f = _mm256_loadu_ps(floor + k);
        const __m256 u = _mm256_loadu_ps(used + k);
        const __m256 known = _mm256_cmp_ps(f, zero, _CMP_GT_OQ);
        allKnown = _mm256_and_ps(allKnown, known);
        const __m256 cap = _mm256_blendv_ps(largest, _mm256_mul_ps(_mm256_set1_ps(kClip), f), known);
        const __m256 unscale = _mm256_blendv_ps(_mm256_set1_ps(1.0f), u, _mm256_cmp_ps(u, zero, _CMP_GT_OQ));
        __m256 sum = zero;
        __m256 top = zero;
        for (int64_t t = 0; t < frames; ++t) {
            const __m256i packed = _mm256_cvtepu16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows.row(t) + bin + k)));
            const __m256 e = _mm256_mul_ps(_mm256_castsi256_ps(_mm256_slli_epi32(packed, 16)), unscale);
            sum = _mm256_add_ps(sum, _mm256_min_ps(e, cap));
            top = _mm256_max_ps(top, e);
        }
        _mm256_storeu_ps(peak + k, top);
        const __m256 mean = _mm256_div_ps(sum, frameCount);
        const __m256 estimate = _mm256_div_ps(mean, _mm256_set1_ps(kClippedMean));
        const __m256 followed =
            _mm256_add_ps(f, _mm256_mul_ps(_mm256_set1_ps(kFollow), _mm256_sub_ps(estimate, f)));
        const __m256 fallen = _mm256_cmp_ps(estimate, _mm256_mul_ps(_mm256_set1_ps(kFallen), f), _CMP_LT_OQ);
        const __m256 risen =
            _mm256_cmp_ps(mean, _mm256_mul_ps(_mm256_set1_ps(kRising * kClip), f), _CMP_GE_OQ);
        __m256 next = _mm256_blendv_ps(followed, estimate, fallen);
        next = _mm256_blendv_ps(next, _mm256_mul_ps(_mm256_set1_ps(kClip), f), risen);
        const __m256 valid =
            _mm256_and_ps(_mm256_cmp_ps(next, zero, _CMP_GT_OQ), _mm256_cmp_ps(next, largest, _CMP_LE_OQ));
        _mm256_storeu_ps(out + k, _mm256_and_ps(next, valid));
    }
    unknown = _mm256_movemask_ps(allKnown) != 0xFF;
    return k;
}

// GCC 12 takes the undefined fill inside its AVX-512 intrinsics for a read of
// an uninitialised value (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same sixteen bins at a time, for processors with AVX-512; the same
// float operations again, lane by lane.
__attribute__((target("avx512f,avx512bw"))) size_t nextFloorsAvx512(const StepRows &rows, size_t bin,
                                                                    const float *floor, const float *used,
                                                                    size_t n, float *out, float *peak,
                                                                    bool &unknown) {
    const int64_t frames = rows.frames();
    const __m512 zero = _mm512_setzero_ps();
    const __m512 largest = _mm512_set1_ps(std::numeric_limits<float>::max());
    const __m512 frameCount = _mm512_set1_ps(float(frames));
    __mmask16 allKnown = 0xFFFF;
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m512 f = _mm512_loadu_ps(floor + k);
        const __m512 u = _mm512_loadu_ps(used + k);
        const __mmask16 known = _mm512_cmp_ps_mask(f, zero, _CMP_GT_OQ);
        allKnown &= known;
        const __m512 cap = _mm512_mask_mul_ps(largest, known, _mm512_set1_ps(kClip), f);
        const __m512 unscale =
            _mm512_mask_mov_ps(_mm512_set1_ps(1.0f), _mm512_cmp_ps_mask(u, zero, _CMP_GT_OQ), u);
        __m512 sum = zero;
        __m512 top = zero;
        for (int64_t t = 0; t < frames; ++t) {
            const __m512i packed = _mm512_cvtepu16_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows.row(t) + bin + k)));
            const __m512 e = _mm512_mul_ps(_mm512_castsi512_ps(_mm512_slli_epi32(packed, 16)), unscale);
            sum = _mm512_add_ps(sum, _mm512_min_ps(e, cap));
            top = _mm512_max_ps(top, e);
        }
        _mm512_storeu_ps(peak + k, top);
        const __m512 mean = _mm512_div_ps(sum, frameCount);
        const __m512 estimate = _mm512_div_ps(mean, _mm512_set1_ps(kClippedMean));
        const __m512 followed =
            _mm512_add_ps(f, _mm512_mul_ps(_mm512_set1_ps(kFollow), _mm512_sub_ps(estimate, f)));
        const __mmask16 fallen =
            _mm512_cmp_ps_mask(estimate, _mm512_mul_ps(_mm512_set1_ps(kFallen), f), _CMP_LT_OQ);
        const __mmask16 risen =
            _mm512_cmp_ps_mask(mean, _mm512_mul_ps(_mm512_set1_ps(kRising * kClip), f), _CMP_GE_OQ);
        __m512 next = _mm512_mask_mov_ps(followed, fallen, estimate);
        next = _mm512_mask_mov_ps(next, risen, _mm512_mul_ps(_mm512_set1_ps(kClip), f));
        const __mmask16 valid =
            _mm512_cmp_ps_mask(next, zero, _CMP_GT_OQ) & _mm512_cmp_ps_mask(next, largest, _CMP_LE_OQ);
        _mm512_storeu_ps(out + k, _mm512_maskz_mov_ps(valid, next));
    }
    unknown = allKnown != 0xFFFF;
    return k;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Levels and scales of bins [k, n) (see setLevels), eight at a time; returns
// how many bins it handled.
__attribute__((target("avx2"))) size_t levelsAvx2(const float *floor, const float *base, size_t n,
                                                  float *level, float *scale) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 ownFloor = _mm256_set1_ps(kOwnFloor);
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256 f = _mm256_loadu_ps(floor + k);
        const __m256 b = _mm256_loadu_ps(base + k);
        const __m256 l = _mm256_blendv_ps(b, f, _mm256_cmp_ps(f, _mm256_mul_ps(ownFloor, b), _CMP_GT_OQ));
        const __m256 positive = _mm256_cmp_ps(l, zero, _CMP_GT_OQ);
        const __m256 s =
            _mm256_blendv_ps(_mm256_set1_ps(1.0f), _mm256_div_ps(_mm256_set1_ps(1.0f), l), positive);
        _mm256_storeu_ps(level + k, _mm256_and_ps(l, positive));
        _mm256_storeu_ps(scale + k, s);
    }
    return k;
}

// The base level's rank among the kBaseBins floors around a bin: their
// lower quartile.
constexpr std::size_t kBaseRank = BinFloor::kBaseBins / 4;
constexpr std::size_t kKeep = kBaseRank + 1; // smallest floors each lane keeps, in order

// Inserting v into the sorted smallest[0..kKeep) makes smallest[i] the lower
// of itself and the higher of v and smallest[i − 1] (places kLowest and up,
// below kFilled, in the order of kPlaces, highest first); with kFilled places
// filled, v also takes place kFilled. Places below kLowest no longer matter:
// with the values left, the rank's value cannot come from them.
template <int kFilled, int kLowest, std::size_t... kPlaces>
__attribute__((target("avx2"))) inline void insertFloor(__m256 (&smallest)[kKeep], __m256 v,
                                                        std::index_sequence<kPlaces...>) {
    if constexpr (kFilled < int(kKeep))
        smallest[kFilled] = _mm256_max_ps(smallest[kFilled - 1], v);
    constexpr int kTop = int(kKeep) - 1;
    ((kTop - int(kPlaces) >= 1 && kTop - int(kPlaces) >= kLowest && kTop - int(kPlaces) < kFilled
          ? void(smallest[kTop - int(kPlaces)] = _mm256_min_ps(
                     smallest[kTop - int(kPlaces)], _mm256_max_ps(smallest[kTop - int(kPlaces) - 1], v)))
          : void()),
     ...);
    if constexpr (kLowest == 0)
        smallest[0] = _mm256_min_ps(smallest[0], v);
}

// Of kBaseBins values: the places filled when value k (from 0) comes, and the
// lowest place it must update (none below kKeep − 1 − the values after it).
constexpr int filledBefore(std::size_t k) { return k < kKeep ? int(k) : int(kKeep); }
constexpr int lowestPlaceFor(std::size_t k) {
    const int left = int(BinFloor::kBaseBins) - 1 - int(k);
    return left >= int(kKeep) - 1 ? 0 : int(kKeep) - 1 - left;
}

// The kBaseRank-th smallest of window[0 .. kBaseBins) in each lane, every
// step fixed when compiled (kValue: the values after the first).
template <std::size_t... kValue>
__attribute__((target("avx2"))) inline void rankedFloorAvx2(const float *window,
                                                            std::index_sequence<kValue...>, __m256 &ranked) {
    static_assert(sizeof...(kValue) == BinFloor::kBaseBins - 1);
    __m256 smallest[kKeep];
    smallest[0] = _mm256_loadu_ps(window);
    (insertFloor<filledBefore(kValue + 1), lowestPlaceFor(kValue + 1)>(
         smallest, _mm256_loadu_ps(window + kValue + 1), std::make_index_sequence<kKeep - 1>{}),
     ...);
    ranked = smallest[kKeep - 1];
}

// The base levels (lowerQuartile of the kBaseBins floors centred on each bin:
// floor[j − kBaseBins / 2] to floor[j + kBaseBins / 2 − 1]) of bins j, eight
// at a time while j + 8 <= stop: each lane keeps the kKeep smallest of its
// window in order, the last being the quartile. Unless `renew`, only bins
// without a base yet get one. Eight bins whose windows hold no known floor
// (silence) have none, at the cost of a look at their floors. Returns the
// first bin not handled.
__attribute__((target("avx2"))) size_t baseLevelsAvx2(const float *floor, size_t j, size_t stop, bool renew,
                                                      float *base) {
    constexpr size_t kHalf = BinFloor::kBaseBins / 2;
    const __m256 zero = _mm256_setzero_ps();
    for (; j + 8 <= stop; j += 8) {
        const __m256 old = _mm256_loadu_ps(base + j);
        const __m256 keep = renew ? zero : _mm256_cmp_ps(old, zero, _CMP_GT_OQ);
        if (!renew && _mm256_movemask_ps(keep) == 0xff)
            continue;
        // The windows of bins j to j + 7: floors j − kHalf to j + 6 + kHalf.
        __m256 highest = _mm256_loadu_ps(floor + j + kHalf - 1);
        for (size_t o = 0; o + 8 <= 2 * kHalf + 7; o += 8)
            highest = _mm256_max_ps(highest, _mm256_loadu_ps(floor + j - kHalf + o));
        if (_mm256_movemask_ps(_mm256_cmp_ps(highest, zero, _CMP_GT_OQ)) == 0) {
            _mm256_storeu_ps(base + j, _mm256_blendv_ps(zero, old, keep));
            continue;
        }
        __m256 quartile;
        rankedFloorAvx2(floor + j - kHalf, std::make_index_sequence<BinFloor::kBaseBins - 1>{}, quartile);
        _mm256_storeu_ps(base + j, _mm256_blendv_ps(quartile, old, keep));
    }
    return j;
}
#endif

// Levels and scales of bins [k, n): a bin clearly above its base level is
// divided by its own floor, the others by the base level.
void levelsScalar(const float *floor, const float *base, size_t k, size_t n, float *level, float *scale) {
    for (; k < n; ++k) {
        const float f = floor[k];
        const float l = f > kOwnFloor * base[k] ? f : base[k];
        level[k] = l > 0.0f ? l : 0.0f;
        scale[k] = l > 0.0f ? 1.0f / l : 1.0f;
    }
}

// Levels and scales of n bins (levelsScalar), eight at a time where it can.
void setBinLevels(const float *floor, const float *base, size_t n, float *level, float *scale) {
    size_t k = 0;
#if defined(ALEDEC_AVX2_FLOOR)
    if (cpu::hasAvx2())
        k = levelsAvx2(floor, base, n, level, scale);
#endif
    levelsScalar(floor, base, k, n, level, scale);
}

// The lower quartile of n floors (reordered).
float lowerQuartile(float *floors, size_t n) {
    std::nth_element(floors, floors + n / 4, floors + n);
    return floors[n / 4];
}

bool nextFloors(const StepRows &rows, size_t bin, const float *floor, const float *used, size_t n, float *out,
                float *peak) {
    size_t k = 0;
    bool unknown = false;
#if defined(ALEDEC_AVX2_FLOOR)
    if (cpu::hasAvx512())
        k = nextFloorsAvx512(rows, bin, floor, used, n, out, peak, unknown);
    if (cpu::hasAvx2()) {
        bool unknownHere = false;
        k += nextFloorsAvx2(rows, bin + k, floor + k, used + k, n - k, out + k, peak + k, unknownHere);
        unknown = unknown || unknownHere;
    }
#endif
    return nextFloorsScalar(rows, bin, floor, used, k, n, out, peak) || unknown;
}

// For each i, out[i] is the value of values[i - reach … i + reach] (clipped
// to [0, n)) that `first` puts first, in O(n): the extreme of each
// aligned stretch of 2·reach + 1 up to and from every place (van Herk, Gil
// and Werman); upTo and from are room for those.
template <typename First>
void slidingExtreme(const float *values, std::ptrdiff_t n, std::ptrdiff_t reach, First first,
                    std::vector<float> &upTo, std::vector<float> &from, std::vector<float> &out) {
    const std::ptrdiff_t span = 2 * reach + 1;
    auto pick = [&](float a, float b) { return first(b, a) ? b : a; };
    upTo.resize(size_t(n));
    from.resize(size_t(n));
    out.resize(size_t(n));
    for (std::ptrdiff_t s0 = 0; s0 < n; s0 += span) {
        const std::ptrdiff_t s1 = std::min(n, s0 + span);
        upTo[size_t(s0)] = values[size_t(s0)];
        for (std::ptrdiff_t i = s0 + 1; i < s1; ++i)
            upTo[size_t(i)] = pick(upTo[size_t(i - 1)], values[size_t(i)]);
        from[size_t(s1 - 1)] = values[size_t(s1 - 1)];
        for (std::ptrdiff_t i = s1 - 2; i >= s0; --i)
            from[size_t(i)] = pick(from[size_t(i + 1)], values[size_t(i)]);
    }
    std::ptrdiff_t next = span; // where the stretch after lo's begins (lo moves by one at most)
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, i - reach);
        const std::ptrdiff_t hi = std::min(n - 1, i + reach);
        if (lo >= next)
            next += span;
        // [lo, hi] spans at most two aligned stretches: the rest of lo's and the
        // start of hi's; within one, it starts one (clipped at 0) or ends one
        // (clipped at the end).
        if (hi >= next)
            out[size_t(i)] = pick(from[size_t(lo)], upTo[size_t(hi)]);
        else
            out[size_t(i)] = lo == next - span ? upTo[size_t(hi)] : from[size_t(lo)];
    }
}

// The highest of n peaks and the lowest positive base level (the largest
// float where none is), four bins at a time where it can: each update task
// takes its own bins' every step.
std::pair<float, float> highestAndQuietest(const float *peaks, const float *bases, size_t n) {
    float highest = 0.0f;
    float quietest = std::numeric_limits<float>::max();
    size_t j = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 none = _mm_set1_ps(std::numeric_limits<float>::max());
    __m128 high = zero;
    __m128 quiet = none;
    for (; j + 4 <= n; j += 4) {
        high = _mm_max_ps(_mm_loadu_ps(peaks + j), high); // a NaN peak keeps the highest
        const __m128 b = _mm_loadu_ps(bases + j);
        const __m128 known = _mm_cmpgt_ps(b, zero);
        quiet = _mm_min_ps(quiet, _mm_or_ps(_mm_and_ps(known, b), _mm_andnot_ps(known, none)));
    }
    float h[4];
    float q[4];
    _mm_storeu_ps(h, high);
    _mm_storeu_ps(q, quiet);
    highest = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
    quietest = std::min(std::min(q[0], q[1]), std::min(q[2], q[3]));
#endif
    for (; j < n; ++j) {
        highest = std::max(highest, peaks[j]);
        quietest = bases[j] > 0.0f ? std::min(quietest, bases[j]) : quietest;
    }
    return {highest, quietest};
}

// A bin's first floor: the median of its energies over the step (of noise:
// ln 2 times its mean), which a call's tones, on in fewer than half the
// frames, leave where the noise puts it; 0 (unknown) where that is not a
// positive number. All the step's rows of a bin were divided by one level, so
// the median is the median packed energy (they order like the energies), unscaled.
float firstFloor(uint16_t median, float unscale) {
    const float estimate = unpackEnergy(median) * unscale / std::numbers::ln2_v<float>;
    return estimate > 0.0f && std::isfinite(estimate) ? estimate : 0.0f;
}

// The k-th smallest (from 0) of a bin's packed energies over the rows; values: room for one per row.
uint16_t smallestPacked(const StepRows &rows, size_t bin, size_t k, std::vector<uint16_t> &values) {
    values.resize(size_t(rows.frames()));
    for (int64_t t = 0; t < rows.frames(); ++t)
        values[size_t(t)] = rows.row(t)[bin];
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
    return values[k];
}

#if defined(ALEDEC_AVX2_FLOOR)
// The same for bins [bin, bin + 16) at once (rows of up to 32767 frames): per
// bin the largest x with at most k energies below it, built bit by bit
// (packed energies lie below 0x8000, so they compare as signed 16-bit values).
__attribute__((target("avx2"))) void smallestPacked16Avx2(const StepRows &rows, size_t bin, size_t k,
                                                          uint16_t *out) {
    const __m256i limit = _mm256_set1_epi16(short(k));
    __m256i x = _mm256_setzero_si256();
    for (int bit = 14; bit >= 0; --bit) {
        const __m256i trial = _mm256_or_si256(x, _mm256_set1_epi16(short(1 << bit)));
        __m256i below = _mm256_setzero_si256();
        for (int64_t t = 0; t < rows.frames(); ++t) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows.row(t) + bin));
            below = _mm256_sub_epi16(below, _mm256_cmpgt_epi16(trial, v));
        }
        x = _mm256_blendv_epi8(trial, x, _mm256_cmpgt_epi16(below, limit));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), x);
}
#endif

// Bins [begin, end) whose floor is not known (`known` not positive) get their
// first floor in `next` from every frame of the step (`rows`), whose energies
// were divided by `used` levels.
void setFirstFloors(const StepRows &rows, size_t begin, size_t end, const float *known, const float *used,
                    float *next) {
    const size_t k = size_t(rows.frames() / 2);
    auto unscale = [&](size_t j) { return used[j] > 0.0f ? used[j] : 1.0f; };
    size_t j = begin;
#if defined(ALEDEC_AVX2_FLOOR)
    if (cpu::hasAvx2() && rows.frames() < 0x8000) {
        uint16_t medians[16];
        for (; j + 16 <= end; j += 16) {
            if (std::all_of(known + j, known + j + 16, [](float f) { return f > 0.0f; }))
                continue;
            smallestPacked16Avx2(rows, j, k, medians);
            for (size_t i = 0; i < 16; ++i)
                if (!(known[j + i] > 0.0f))
                    next[j + i] = firstFloor(medians[i], unscale(j + i));
        }
    }
#endif
    std::vector<uint16_t> values;
    for (; j < end; ++j)
        if (!(known[j] > 0.0f))
            next[j] = firstFloor(smallestPacked(rows, j, k, values), unscale(j));
}

} // namespace

void BinFloor::reset(int width) {
    const size_t bins = size_t(std::max(width, 0));
    for (Slot &s : slots_) {
        s.floor.assign(bins, 0.0f);
        s.level.assign(bins, 0.0f);
        s.scale.assign(bins, 1.0f);
    }
    binPeak_.assign(bins, 0.0f);
    binBase_.assign(bins, 0.0f);
    leaky_.clear();
    nextLeaky_.clear();
    marked_ = false;
    ranges_.assign((bins + kUpdateBins - 1) / kUpdateBins, RangeExtremes{});
    leakyMask_.assign(bins, 0);
    current_ = 0;
    steps_ = 0;
}

std::size_t BinFloor::bytes() const {
    std::size_t scratch = 0;
    for (const auto &room : scratch_)
        for (const std::vector<float> &v : room)
            scratch += v.capacity() * sizeof(float);
    return 3 * 3 * slots_[0].floor.size() * sizeof(float) +
           (binPeak_.size() + binBase_.size()) * sizeof(float) +
           (leaky_.capacity() + nextLeaky_.capacity()) * sizeof(BinRange) + leakyMask_.capacity() + scratch;
}

void BinFloor::advance(const ParallelFor &parallelFor) {
    if (!marked_)
        markLeakyBins(parallelFor);
    std::swap(leaky_, nextLeaky_);
    marked_ = false;
    current_ = (current_ + 1) % 3;
    ++steps_;
}

// A bin is leaky when a bin within kLeakReachBins of it holds a strong
// signal: its peak lies kStrongPeak above the quietest base level among them;
// within kFarLeakReachBins while the band holds a peak kFarLeakPeak above the
// quietest level anywhere. The bins are marked kLeakBinsPerTask at a time
// (each stretch reads the bins within reach of it), in parallel where there
// are many stretches, then gathered into runs.
void BinFloor::markLeakyBins(const ParallelFor &parallelFor) {
    marked_ = true;
    nextLeaky_.clear();
    // Mostly no peak in the band comes near the threshold over the quietest level anywhere.
    const auto [highest, quietestAnywhere] = bandExtremes();
    if (!(highest > kStrongPeak * quietestAnywhere))
        return;
    const std::size_t n = binPeak_.size();
    const std::size_t reach =
        std::size_t(highest > kFarLeakPeak * quietestAnywhere ? kFarLeakReachBins : kLeakReachBins);
    const std::size_t tasks = (n + kLeakBinsPerTask - 1) / kLeakBinsPerTask;
    leakyMask_.resize(n);
    if (scratch_.size() < tasks)
        scratch_.resize(tasks);
    // A narrow band's few stretches are marked on this thread: waking the
    // pool for them costs more than it saves.
    forEachIndex(tasks >= kLeakTasksInParallel ? parallelFor : ParallelFor{}, tasks, [&](std::size_t t) {
        markLeakyStretch(t * kLeakBinsPerTask, std::min(n, (t + 1) * kLeakBinsPerTask), reach, scratch_[t]);
    });
    for (std::size_t j = 0; j < n; ++j) {
        if (leakyMask_[j] == 0)
            continue;
        if (!nextLeaky_.empty() && nextLeaky_.back().end == j)
            ++nextLeaky_.back().end;
        else
            nextLeaky_.push_back({j, j + 1});
    }
}

// leakyMask_ over bins [begin, end): the sliding extremes are taken over the
// bins within `reach` of them, where the window of each is clipped exactly as
// over the whole band.
void BinFloor::markLeakyStretch(std::size_t begin, std::size_t end, std::size_t reach,
                                std::array<std::vector<float>, 4> &room) {
    const std::size_t lo = begin > reach ? begin - reach : 0;
    const std::size_t hi = std::min(binPeak_.size(), end + reach);
    const auto count = std::ptrdiff_t(hi - lo);
    std::vector<float> &peak = room[0];
    std::vector<float> &quietest = room[1];
    slidingExtreme(
        binPeak_.data() + lo, count, std::ptrdiff_t(reach), [](float a, float b) { return a > b; }, room[2],
        room[3], peak);
    slidingExtreme(
        binBase_.data() + lo, count, std::ptrdiff_t(reach),
        [](float a, float b) { return a > 0.0f && (a < b || !(b > 0.0f)); }, room[2], room[3], quietest);
    for (std::size_t j = begin; j < end; ++j) {
        const float q = quietest[j - lo];
        leakyMask_[j] = uint8_t(q > 0.0f && peak[j - lo] > kStrongPeak * q ? 1 : 0);
    }
}

void BinFloor::update(const EnergyRing &ring, int64_t first, int64_t count, size_t begin, size_t end) {
    const Slot &used = slots_[(current_ + 2) % 3];
    const Slot &now = slots_[current_];
    Slot &next = slots_[(current_ + 1) % 3];
    if (count <= 0) {
        // No frames: the floors stay, and the levels follow them as in any step.
        std::copy(now.floor.begin() + std::ptrdiff_t(begin), now.floor.begin() + std::ptrdiff_t(end),
                  next.floor.begin() + std::ptrdiff_t(begin));
        setLevels(next, begin, end);
        noteRange(begin, end);
        return;
    }
    float *peak = binPeak_.data() + begin;
    const bool unknown =
        nextFloors(StepRows(ring, first, count, kFrameStride), begin, now.floor.data() + begin,
                   used.level.data() + begin, end - begin, next.floor.data() + begin, peak);
    if (unknown)
        setFirstFloors(StepRows(ring, first, count, 1), begin, end, now.floor.data(), used.level.data(),
                       next.floor.data());
    setLevels(next, begin, end);
    noteRange(begin, end);
}

// The highest peak and quietest base level of bins [begin, end), for
// bandExtremes: each update task takes its own.
void BinFloor::noteRange(size_t begin, size_t end) {
    if (begin / kUpdateBins >= ranges_.size())
        return;
    RangeExtremes &r = ranges_[begin / kUpdateBins];
    std::tie(r.highest, r.quietest) =
        highestAndQuietest(binPeak_.data() + begin, binBase_.data() + begin, end - begin);
    r.noted = begin % kUpdateBins == 0 && end - begin <= kUpdateBins;
}

// The highest peak and the quietest base level over the band: from the
// ranges the update tasks noted, or over every bin where one was not.
std::pair<float, float> BinFloor::bandExtremes() {
    float highest = 0.0f;
    float quietest = std::numeric_limits<float>::max();
    bool noted = true;
    for (size_t r = 0; r * kUpdateBins < binPeak_.size(); ++r) {
        noted = noted && ranges_[r].noted;
        highest = std::max(highest, ranges_[r].highest);
        quietest = std::min(quietest, ranges_[r].quietest);
        ranges_[r].noted = false;
    }
    if (!noted)
        return highestAndQuietest(binPeak_.data(), binBase_.data(), binPeak_.size());
    return {highest, quietest};
}

// Per bin, the lower quartile of the floors of the kBaseBins bins centred on
// it (within the task's bins) is its base level, renewed every kBaseEvery
// steps. Only bins clearly above their base level are divided by their own
// floor.
void BinFloor::setLevels(Slot &slot, size_t begin, size_t end) {
    setBaseLevels(slot, begin, end, steps_ % kBaseEvery == 0);
    setBinLevels(slot.floor.data() + begin, binBase_.data() + begin, end - begin, slot.level.data() + begin,
                 slot.scale.data() + begin);
}

// Base levels of bins [begin, end) (see setLevels); the window of a bin near
// the edges of the task's bins lies wholly inside them.
void BinFloor::setBaseLevels(const Slot &slot, size_t begin, size_t end, bool renew) {
    constexpr size_t kHalf = kBaseBins / 2;
    const size_t span = std::min(kBaseBins, end - begin);
    float floors[kBaseBins];
    auto scalar = [&](size_t j) {
        if (renew || !(binBase_[j] > 0.0f)) {
            const size_t lo = std::clamp(j, begin + kHalf, end - span + kHalf) - kHalf;
            std::copy_n(slot.floor.begin() + std::ptrdiff_t(lo), span, floors);
            binBase_[j] = lowerQuartile(floors, span);
        }
    };
    size_t j = begin;
    for (; j < std::min(end, begin + kHalf); ++j)
        scalar(j);
#if defined(ALEDEC_AVX2_FLOOR)
    // Whole windows: bins up to end - kHalf.
    if (cpu::hasAvx2() && end >= begin + 2 * kBaseBins)
        j = baseLevelsAvx2(slot.floor.data(), j, end - kHalf + 1, renew, binBase_.data());
#endif
    for (; j < end; ++j)
        scalar(j);
}

} // namespace aledec::demod
