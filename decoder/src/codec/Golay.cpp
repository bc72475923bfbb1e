// Extended Golay (24,12): check bits by polynomial division, decoding by a
// 4096-entry syndrome table holding the unique error pattern of weight ≤ 3
// (the other 1771 syndromes belong to weight-4 patterns and are detected).
#include "codec/Golay.h"

#include <array>
#include <bit>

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

} // namespace aledec::codec
