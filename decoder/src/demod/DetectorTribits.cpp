#include "demod/DetectorTribits.h"

#include <algorithm>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ALEDEC_AVX512_PICK 1
#endif

namespace aledec::demod {

void DetectorTribits::reset(const std::vector<Detector> &detectors, int firstBin) {
    const size_t n = detectors.size();
    columns_.resize(n);
    for (size_t i = 0; i < n; ++i)
        columns_[i] =
            uint32_t(detectors[i].lowBin() - firstBin) | (detectors[i].direction < 0 ? 0x80000000u : 0u);
    groups_.assign(n / kGroupSize, Group{});
    for (size_t g = 0; g < groups_.size(); ++g) {
        const uint32_t *group = columns_.data() + g * kGroupSize;
        uint32_t first = UINT32_MAX;
        uint32_t last = 0;
        for (size_t k = 0; k < kGroupSize; ++k) {
            first = std::min(first, group[k] & 0x7FFFFFFFu);
            last = std::max(last, group[k] & 0x7FFFFFFFu);
        }
        if (last - first >= kGroupColumns)
            continue;
        Group &s = groups_[g];
        s.first = first;
        s.reach = uint32_t((uint64_t(2) << (last - first)) - 1);
        for (size_t k = 0; k < kGroupSize; ++k) {
            s.offsets |= uint64_t((group[k] & 0x7FFFFFFFu) - first) << (8 * k);
            s.flips |= uint64_t((group[k] >> 29) & 4u) << (8 * k);
        }
    }
}

std::size_t DetectorTribits::bytes() const {
    return columns_.size() * sizeof(uint32_t) + groups_.size() * sizeof(Group);
}

void DetectorTribits::pickEach(const uint8_t *hard, size_t begin, size_t end, uint8_t *tribits) const {
    for (size_t i = begin; i < end; ++i) {
        const uint32_t column = columns_[i];
        tribits[i] = uint8_t((hard[column & 0x7FFFFFFFu] ^ ((column >> 29) & 4u)) & 7u);
    }
}

#if defined(ALEDEC_AVX512_PICK)
namespace {

bool hasAvx512Permutes() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return has;
}

// GCC 12 takes the undefined fill inside its AVX-512 intrinsics for a read of
// an uninitialised value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Close groups' eight tribits each out of one read of the row, for
// processors with AVX-512 byte permutes: only the bytes up to a group's
// farthest column are read (the row may end there). Returns whether it did
// them all, else leaves the groups that are not close to the caller.
template <typename Group>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) bool
pickGroupsAvx512(const uint8_t *hard, const Group *groups, size_t count, uint8_t *tribits) {
    const __m128i seven = _mm_set1_epi8(7);
    bool all = true;
    for (size_t g = 0; g < count; ++g) {
        const Group &group = groups[g];
        if (group.first == Group::kNoGroup) {
            all = false;
            continue;
        }
        const __m256i row = _mm256_maskz_loadu_epi8(group.reach, hard + group.first);
        // (The zero-masking form: GCC 12 takes the plain one's undefined fill for an uninitialised read.)
        const __m256i picked = _mm256_maskz_permutexvar_epi8(
            ~0u, _mm256_castsi128_si256(_mm_cvtsi64_si128(int64_t(group.offsets))), row);
        // (picked ^ flips) & 7
        const __m128i eight = _mm_ternarylogic_epi32(_mm256_castsi256_si128(picked),
                                                     _mm_cvtsi64_si128(int64_t(group.flips)), seven, 0x28);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(tribits + 8 * g), eight);
    }
    return all;
}

#pragma GCC diagnostic pop

} // namespace
#endif

void DetectorTribits::pick(const uint8_t *hard, uint8_t *tribits) const {
#if defined(ALEDEC_AVX512_PICK)
    static_assert(kGroupSize == 8);
    if (hasAvx512Permutes()) {
        if (!pickGroupsAvx512(hard, groups_.data(), groups_.size(), tribits))
            for (size_t g = 0; g < groups_.size(); ++g)
                if (groups_[g].first == Group::kNoGroup)
                    pickEach(hard, g * kGroupSize, (g + 1) * kGroupSize, tribits);
        pickEach(hard, groups_.size() * kGroupSize, columns_.size(), tribits);
        return;
    }
#endif
    pickEach(hard, 0, columns_.size(), tribits);
}

} // namespace aledec::demod
