// Extended Golay (24,12): check bits by polynomial division, decoding by a
// 4096-entry syndrome table holding the unique error pattern of weight ≤ 3
// (the other 1771 syndromes belong to weight-4 patterns and are detected);
// soft-decision (Chase) decoding on top of it.
#include "codec/Golay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace aledec::codec {
namespace {

constexpr uint32_t kGenerator = 0xAE3; // x^11 + x^9 + x^7 + x^6 + x^5 + x + 1

// 11 remainder bits of d(x)·x^11 mod g(x), then the even-parity bit.
constexpr uint16_t computeChecks(uint16_t data) {
    uint32_t reg = uint32_t(data & 0xFFF) << 11;
    for (int bit = 22; bit >= 11; --bit)
        if (reg & (1u << bit))
            reg ^= kGenerator << (bit - 11);
    const uint32_t remainder = reg & 0x7FF;
    const uint32_t parity = uint32_t(std::popcount((uint32_t(data & 0xFFF) << 11) | remainder)) & 1u;
    return uint16_t((remainder << 1) | parity);
}

constexpr std::array<uint16_t, 4096> makeCheckTable() {
    std::array<uint16_t, 4096> t{};
    for (uint32_t d = 0; d < 4096; ++d)
        t[d] = computeChecks(uint16_t(d));
    return t;
}

constexpr std::array<uint16_t, 4096> kChecks = makeCheckTable();

// Syndrome of an error pattern: its check part XOR the checks of its data part.
constexpr uint16_t syndromeOf(uint32_t pattern) {
    return uint16_t((pattern & 0xFFF) ^ kChecks[(pattern >> 12) & 0xFFF]);
}

struct SyndromeEntry {
    uint32_t pattern = 0;
    uint8_t weight = kGolayUncorrectable;
};

constexpr std::array<SyndromeEntry, 4096> makeSyndromeTable() {
    std::array<SyndromeEntry, 4096> t{};
    t[0] = {0, 0};
    for (int a = 0; a < 24; ++a) {
        const uint32_t pa = 1u << a;
        t[syndromeOf(pa)] = {pa, 1};
        for (int b = a + 1; b < 24; ++b) {
            const uint32_t pb = pa | (1u << b);
            t[syndromeOf(pb)] = {pb, 2};
            for (int c = b + 1; c < 24; ++c) {
                const uint32_t pc = pb | (1u << c);
                t[syndromeOf(pc)] = {pc, 3};
            }
        }
    }
    return t;
}

constexpr std::array<SyndromeEntry, 4096> kSyndromes = makeSyndromeTable();

} // namespace

uint16_t golayChecks(uint16_t data12) { return kChecks[data12 & 0xFFF]; }

uint32_t golayEncode(uint16_t data12) {
    const uint32_t d = data12 & 0xFFFu;
    return (d << 12) | kChecks[d];
}

GolayDecoded golayDecode(uint32_t codeword24) {
    const uint32_t r = codeword24 & 0xFFFFFFu;
    const SyndromeEntry &e = kSyndromes[syndromeOf(r)];
    GolayDecoded out;
    out.corrections = e.weight;
    out.data = uint16_t(((e.weight < kGolayUncorrectable ? r ^ e.pattern : r) >> 12) & 0xFFF);
    return out;
}

namespace {

// Positions (0 = first bit sent) of the `count` smallest magnitudes (none
// NaN or negative), smallest first, equal ones in the order sent. A
// magnitude's bits order like its value, so with its position below them
// each position has a distinct key in that order; the least key is taken
// `count` times, without branches that depend on the values.
void leastReliable(const float *magnitude, int *positions, int count) {
    constexpr uint64_t kTaken = ~uint64_t(0);
    uint64_t key[24];
    for (int i = 0; i < 24; ++i)
        key[i] = (uint64_t(std::bit_cast<uint32_t>(magnitude[i])) << 5) | uint64_t(i);
    for (int k = 0; k < count; ++k) {
        uint64_t least[12];
        for (int i = 0; i < 12; ++i)
            least[i] = std::min(key[2 * i], key[2 * i + 1]);
        for (int i = 0; i < 6; ++i)
            least[i] = std::min(least[i], least[i + 6]);
        for (int i = 0; i < 3; ++i)
            least[i] = std::min(least[i], least[i + 3]);
        const uint64_t taken = std::min(least[0], std::min(least[1], least[2]));
        positions[k] = int(taken & 31u);
        key[taken & 31u] = kTaken;
    }
}

} // namespace

GolaySoftDecoded golayDecodeSoft(const float *soft24) {
    float magnitude[24];
    uint32_t signs = 0;
    float total = 0.0f;
    for (int i = 0; i < 24; ++i) {
        const float v = soft24[i];
        signs = (signs << 1) | (v > 0.0f ? 1u : 0u);
        // |v|, and 0 for NaN, without branches on the sign.
        const float a = std::fabs(v);
        magnitude[i] = a == a ? a : 0.0f;
        total += magnitude[i];
    }
    int weakest[kGolayChaseBits];
    leastReliable(magnitude, weakest, kGolayChaseBits);
    // Each trial flips one weak bit of the one before; the syndrome is linear,
    // so it changes by that bit's own syndrome.
    uint32_t weakMask[kGolayChaseBits];
    uint16_t weakSyndrome[kGolayChaseBits];
    for (int k = 0; k < kGolayChaseBits; ++k) {
        weakMask[k] = 1u << (23 - weakest[k]);
        weakSyndrome[k] = syndromeOf(weakMask[k]);
    }

    GolaySoftDecoded out;
    out.data = uint16_t(signs >> 12);
    out.meanReliability = total / 24.0f;
    uint32_t bestCodeword = 0;
    out.runnerUp = std::numeric_limits<float>::infinity();
    // The trials in Gray-code order: each differs from the one before in one bit.
    uint32_t received = signs;
    uint16_t syndrome = syndromeOf(signs);
    for (unsigned trial = 0; trial < (1u << kGolayChaseBits); ++trial) {
        if (trial > 0) {
            const int k = std::countr_zero(trial);
            received ^= weakMask[k];
            syndrome ^= weakSyndrome[k];
        }
        const SyndromeEntry &e = kSyndromes[syndrome];
        if (e.weight >= kGolayUncorrectable)
            continue;
        const uint32_t codeword = received ^ e.pattern;
        if (out.ok && codeword == bestCodeword)
            continue;
        float weight = 0.0f;
        for (uint32_t diff = codeword ^ signs; diff != 0; diff &= diff - 1)
            weight += magnitude[23 - std::countr_zero(diff)];
        if (out.ok && weight >= out.discrepancy) {
            out.runnerUp = std::min(out.runnerUp, weight);
            continue;
        }
        if (out.ok)
            out.runnerUp = out.discrepancy;
        out.ok = true;
        out.discrepancy = weight;
        out.flips = std::popcount(codeword ^ signs);
        out.data = uint16_t(codeword >> 12);
        bestCodeword = codeword;
    }
    return out;
}

} // namespace aledec::codec
