#include "demod/DetectorTribits.h"

#include <algorithm>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ALEDEC_AVX512_PICK 1
#endif

#include "engine/CpuFeatures.h"

namespace aledec::demod {
namespace {

// Detectors [first, first + kSize) of `columns` as one group (see Group).
template <typename Group, std::size_t kSize = sizeof(Group::offsets)>
Group makeGroup(const uint32_t *columns, uint32_t window) {
    Group group;
    uint32_t first = UINT32_MAX;
    uint32_t last = 0;
    for (size_t k = 0; k < kSize; ++k) {
        first = std::min(first, columns[k] & 0x7FFFFFFFu);
        last = std::max(last, columns[k] & 0x7FFFFFFFu);
    }
    if (last - first >= window)
        return group;
    group.first = first;
    group.reach = last - first == 63 ? ~uint64_t(0) : (uint64_t(2) << (last - first)) - 1;
    for (size_t k = 0; k < kSize; ++k) {
        group.offsets[k] = uint8_t((columns[k] & 0x7FFFFFFFu) - first);
        group.flips[k] = uint8_t((columns[k] >> 29) & 4u);
    }
    return group;
}

template <std::size_t kSize, uint32_t kColumns>
std::vector<DetectorTribits::Group<kSize, kColumns>> makeGroups(const std::vector<uint32_t> &columns) {
    std::vector<DetectorTribits::Group<kSize, kColumns>> groups(columns.size() / kSize);
    for (size_t g = 0; g < groups.size(); ++g)
        groups[g] = makeGroup<DetectorTribits::Group<kSize, kColumns>>(columns.data() + g * kSize, kColumns);
    return groups;
}

} // namespace

void DetectorTribits::reset(const std::vector<Detector> &detectors, int firstBin) {
    const size_t n = detectors.size();
    columns_.resize(n);
    for (size_t i = 0; i < n; ++i)
        columns_[i] =
            uint32_t(detectors[i].lowBin() - firstBin) | (detectors[i].direction < 0 ? 0x80000000u : 0u);
    wide_ = makeGroups<64, 64>(columns_);
    narrow_ = makeGroups<8, 32>(columns_);
}

std::size_t DetectorTribits::bytes() const {
    return columns_.size() * sizeof(uint32_t) + wide_.size() * sizeof(Wide) + narrow_.size() * sizeof(Narrow);
}

void DetectorTribits::pickEach(const uint8_t *hard, size_t begin, size_t end, uint8_t *tribits) const {
    for (size_t i = begin; i < end; ++i) {
        const uint32_t column = columns_[i];
        tribits[i] = uint8_t((hard[column & 0x7FFFFFFFu] ^ ((column >> 29) & 4u)) & 7u);
    }
}

#if defined(ALEDEC_AVX512_PICK)
namespace {

// GCC 12 takes the undefined fill inside its AVX-512 intrinsics for a read of
// an uninitialised value (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define ALEDEC_PICK_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi"

// A close group's tribits out of one read of the row, for processors with
// AVX-512 byte permutes: only the bytes up to its farthest column are read
// (the row may end there). The zero-masking forms throughout: GCC 12 takes
// the plain ones' undefined fill for an uninitialised read.
__attribute__((target(ALEDEC_PICK_TARGET))) inline void
pickGroup(const uint8_t *hard, const DetectorTribits::Wide &group, uint8_t *tribits) {
    const __m512i row = _mm512_maskz_loadu_epi8(group.reach, hard + group.first);
    const __m512i picked =
        _mm512_maskz_permutexvar_epi8(~uint64_t(0), _mm512_loadu_si512(group.offsets), row);
    // (picked ^ flips) & 7
    _mm512_storeu_si512(tribits, _mm512_ternarylogic_epi32(picked, _mm512_loadu_si512(group.flips),
                                                           _mm512_set1_epi8(7), 0x28));
}

__attribute__((target(ALEDEC_PICK_TARGET))) inline void
pickGroup(const uint8_t *hard, const DetectorTribits::Narrow &group, uint8_t *tribits) {
    const __m256i row = _mm256_maskz_loadu_epi8(uint32_t(group.reach), hard + group.first);
    const __m256i picked = _mm256_maskz_permutexvar_epi8(
        ~0u, _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(group.offsets))), row);
    const __m128i flips = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(group.flips));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(tribits),
                     _mm_ternarylogic_epi32(_mm256_castsi256_si128(picked), flips, _mm_set1_epi8(7), 0x28));
}

// The close narrow groups of [begin, end) into tribits (indexed by detector);
// returns whether all were close.
__attribute__((target(ALEDEC_PICK_TARGET))) inline bool pickNarrow(const uint8_t *hard,
                                                                   const DetectorTribits::Narrow *narrow,
                                                                   size_t begin, size_t end,
                                                                   uint8_t *tribits) {
    bool all = true;
    for (size_t g = begin; g < end; ++g) {
        if (narrow[g].first == DetectorTribits::Narrow::kNoGroup)
            all = false;
        else
            pickGroup(hard, narrow[g], tribits + g * sizeof(DetectorTribits::Narrow::offsets));
    }
    return all;
}

// The close groups into tribits (indexed by detector): the wide ones, and
// the narrow ones where their wide group is not close or there is none.
// Returns whether all the narrow ones it needed were close.
__attribute__((target(ALEDEC_PICK_TARGET))) bool
pickGroups(const uint8_t *hard, const DetectorTribits::Wide *wide, size_t wideCount,
           const DetectorTribits::Narrow *narrow, size_t narrowCount, uint8_t *tribits) {
    constexpr size_t kNarrow = sizeof(DetectorTribits::Narrow::offsets);
    constexpr size_t kPerWide = sizeof(DetectorTribits::Wide::offsets) / kNarrow;
    bool all = true;
    for (size_t w = 0; w < wideCount; ++w) {
        if (wide[w].first != DetectorTribits::Wide::kNoGroup)
            pickGroup(hard, wide[w], tribits + w * kPerWide * kNarrow);
        else
            all = pickNarrow(hard, narrow, w * kPerWide, (w + 1) * kPerWide, tribits) && all;
    }
    all = pickNarrow(hard, narrow, wideCount * kPerWide, narrowCount, tribits) && all;
    return all;
}

#undef ALEDEC_PICK_TARGET
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace
#endif

void DetectorTribits::pick(const uint8_t *hard, uint8_t *tribits) const {
#if defined(ALEDEC_AVX512_PICK)
    if (cpu::hasAvx512Permutes()) {
        constexpr size_t kNarrow = sizeof(Narrow::offsets);
        constexpr size_t kPerWide = sizeof(Wide::offsets) / kNarrow;
        if (!pickGroups(hard, wide_.data(), wide_.size(), narrow_.data(), narrow_.size(), tribits))
            for (size_t g = 0; g < narrow_.size(); ++g) {
                const size_t w = g / kPerWide;
                const bool wideClose = w < wide_.size() && wide_[w].first != Wide::kNoGroup;
                if (!wideClose && narrow_[g].first == Narrow::kNoGroup)
                    pickEach(hard, g * kNarrow, (g + 1) * kNarrow, tribits);
            }
        pickEach(hard, narrow_.size() * kNarrow, columns_.size(), tribits);
        return;
    }
#endif
    pickEach(hard, 0, columns_.size(), tribits);
}

} // namespace aledec::demod
