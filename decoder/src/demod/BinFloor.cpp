#include "demod/BinFloor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace aledec::demod {
namespace {

constexpr int kFrameStride = 4;   // frames overlap: one a symbol length apart from the next tells as much
constexpr float kClip = 2.0f;     // energies above kClip × floor count as kClip × floor
constexpr float kFollow = 0.1f;   // share of the distance to the new estimate moved per step
constexpr float kRising = 0.9f;   // clipped mean above this share of the clip: the bin has risen
constexpr float kFallen = 0.25f;  // estimate below this share of the floor: the bin has fallen
constexpr float kOwnFloor = 2.0f; // a bin this far above its block's level is divided by its own floor
// Mean of min(x, kClip) for exponentially distributed noise of mean 1.
const float kClippedMean = 1.0f - std::exp(-kClip);

// sum[k] += min(energy of row[k] × unscale[k], cap[k]) for k < n.
void addClippedScalar(const uint16_t *row, const float *unscale, const float *cap, size_t k, size_t n,
                      float *sum) {
    for (; k < n; ++k)
        sum[k] += std::min(unpackEnergy(row[k]) * unscale[k], cap[k]);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same eight bins at a time, for processors with AVX2 (checked once at
// run time); equal to the scalar result bit for bit.
__attribute__((target("avx2"))) void addClippedAvx2(const uint16_t *row, const float *unscale,
                                                    const float *cap, size_t n, float *sum) {
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i packed =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + k)));
        const __m256 e = _mm256_castsi256_ps(_mm256_slli_epi32(packed, 16));
        const __m256 clipped =
            _mm256_min_ps(_mm256_mul_ps(e, _mm256_loadu_ps(unscale + k)), _mm256_loadu_ps(cap + k));
        _mm256_storeu_ps(sum + k, _mm256_add_ps(_mm256_loadu_ps(sum + k), clipped));
    }
    addClippedScalar(row, unscale, cap, k, n, sum);
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void addClipped(const uint16_t *row, const float *unscale, const float *cap, size_t n, float *sum) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (hasAvx2())
        return addClippedAvx2(row, unscale, cap, n, sum);
#endif
    addClippedScalar(row, unscale, cap, 0, n, sum);
}

// A bin's first floor: the median of its energies over the step (of noise:
// ln 2 times its mean), which a call's tones, on in fewer than half the
// frames, leave where the noise puts it.
float firstFloor(const EnergyRing &ring, int64_t first, int64_t count, size_t bin, float unscale) {
    std::vector<float> values(static_cast<size_t>(count));
    for (int64_t t = 0; t < count; ++t)
        values[size_t(t)] = unpackEnergy(ring.row(first + t)[bin]) * unscale;
    std::nth_element(values.begin(), values.begin() + count / 2, values.end());
    return values[size_t(count / 2)] / std::numbers::ln2_v<float>;
}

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

// nextFloor of n bins whose floors are known (others are left to the caller);
// an estimate that is not a positive number leaves the floor unknown (0).
void nextFloors(const float *floor, const float *sum, float frames, size_t n, float *out) {
    for (size_t k = 0; k < n; ++k) {
        const float estimate = nextFloor(floor[k], sum[k] / frames);
        out[k] = estimate > 0.0f && estimate <= std::numeric_limits<float>::max() ? estimate : 0.0f;
    }
}

} // namespace

void BinFloor::reset(int width) {
    for (Slot &s : slots_) {
        s.floor.assign(size_t(std::max(width, 0)), 0.0f);
        s.level.assign(size_t(std::max(width, 0)), 0.0f);
        s.scale.assign(size_t(std::max(width, 0)), 1.0f);
    }
    blockLevel_.assign((size_t(std::max(width, 0)) + kBlockBins - 1) / kBlockBins, 0.0f);
    current_ = 0;
    steps_ = 0;
}

std::size_t BinFloor::bytes() const { return 3 * 3 * slots_[0].floor.size() * sizeof(float); }

void BinFloor::update(const EnergyRing &ring, int64_t first, int64_t count, size_t begin, size_t end) {
    const Slot &used = slots_[(current_ + 2) % 3];
    const Slot &now = slots_[current_];
    Slot &next = slots_[(current_ + 1) % 3];
    if (count <= 0) {
        for (auto member : {&Slot::floor, &Slot::level, &Slot::scale})
            std::copy((now.*member).begin() + std::ptrdiff_t(begin),
                      (now.*member).begin() + std::ptrdiff_t(end),
                      (next.*member).begin() + std::ptrdiff_t(begin));
        return;
    }
    // Runs of bins, frame by frame: the rows are read in order.
    constexpr size_t kRun = 256;
    float sum[kRun];
    float cap[kRun];
    float unscale[kRun]; // undoes the scale the rows were divided by
    for (size_t j0 = begin; j0 < end; j0 += kRun) {
        const size_t n = std::min(kRun, end - j0);
        for (size_t k = 0; k < n; ++k) {
            const float f = now.floor[j0 + k];
            const float u = used.level[j0 + k];
            cap[k] = f > 0.0f ? kClip * f : std::numeric_limits<float>::max();
            unscale[k] = u > 0.0f ? u : 1.0f;
            sum[k] = 0.0f;
        }
        int64_t frames = 0;
        for (int64_t t = first; t < first + count; t += kFrameStride, ++frames)
            addClipped(ring.row(t) + j0, unscale, cap, n, sum);
        nextFloors(now.floor.data() + j0, sum, float(frames), n, next.floor.data() + j0);
        for (size_t k = 0; k < n; ++k) {
            if (!(now.floor[j0 + k] > 0.0f)) {
                const float estimate = firstFloor(ring, first, count, j0 + k, unscale[k]);
                next.floor[j0 + k] = estimate > 0.0f && std::isfinite(estimate) ? estimate : 0.0f;
            }
        }
    }
    setLevels(next, begin, end);
}

// Per block of bins, the lower quartile of the floors is the block's level;
// only bins clearly above it are divided by their own floor.
void BinFloor::setLevels(Slot &slot, size_t begin, size_t end) {
    float floors[kBlockBins];
    for (size_t j0 = begin; j0 < end; j0 += kBlockBins) {
        const size_t n = std::min(kBlockBins, end - j0);
        float &block = blockLevel_[j0 / kBlockBins];
        if (steps_ % kBlockEvery == 0 || !(block > 0.0f)) {
            std::copy_n(slot.floor.begin() + std::ptrdiff_t(j0), n, floors);
            std::nth_element(floors, floors + n / 4, floors + n);
            block = floors[n / 4];
        }
        for (size_t j = j0; j < j0 + n; ++j) {
            const float f = slot.floor[j];
            const float level = f > kOwnFloor * block ? f : block;
            slot.level[j] = level > 0.0f ? level : 0.0f;
            slot.scale[j] = level > 0.0f ? 1.0f / level : 1.0f;
        }
    }
}

} // namespace aledec::demod
