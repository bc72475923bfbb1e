// Word packing and the transmit-side line coding of one ALE word.
#include "codec/AleWord.h"

#include "codec/Golay.h"

namespace aledec::codec {

std::string_view preambleName(int preamble) {
    static constexpr std::string_view names[8] = {"DATA", "THRU", "TO", "TWAS", "FROM", "TIS", "CMD", "REP"};
    return preamble >= 0 && preamble < 8 ? names[preamble] : std::string_view();
}

WordFields unpackWord(uint32_t word) {
    WordFields f;
    f.preamble = int((word >> 21) & 7);
    f.chars[0] = uint8_t((word >> 14) & 0x7F);
    f.chars[1] = uint8_t((word >> 7) & 0x7F);
    f.chars[2] = uint8_t(word & 0x7F);
    return f;
}

uint32_t lqaWord(int ka, int mp, int sinad, int ber) {
    const uint32_t v = (uint32_t(ka & 1) << 13) | (uint32_t(mp & 7) << 10) | (uint32_t(sinad & 31) << 5) |
                       uint32_t(ber & 31);
    return packWord(CMD, 'a', uint8_t(v >> 7), uint8_t(v & 0x7F));
}

uint32_t codewordA(uint32_t word) { return golayEncode(uint16_t((word >> 12) & 0xFFF)); }

uint32_t codewordB(uint32_t word) { return golayEncode(uint16_t(word & 0xFFF)) ^ 0xFFFu; }

namespace {

// Bit j of a 24-bit value at bit 2j, in halving steps.
uint64_t spreadBits(uint32_t v) {
    uint64_t x = v & 0xFFFFFFu;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

} // namespace

uint64_t frameBits(uint32_t word) {
    // A's and B's bits alternate, A's first, MSB first; then the stuff bit 0.
    return ((spreadBits(codewordA(word)) << 1) | spreadBits(codewordB(word))) << 1;
}

std::array<uint8_t, kSymbolsPerWord> wordTribits(uint32_t word) {
    // The frame sent three times over, three bits per symbol. The frame with
    // its first two bits again after its last holds every symbol's three bits
    // in a row, wherever in the frame they begin (the 49 bits of a frame are
    // three symbols' and one bit: each copy begins one bit later in a symbol).
    const uint64_t frame = frameBits(word);
    const uint64_t cyclic = (frame << 2) | (frame >> (kFrameBits - 2));
    std::array<uint8_t, kSymbolsPerWord> out{};
    for (size_t s = 0; s < out.size(); ++s) {
        const int at = int(3 * s) % kFrameBits; // the frame position of the symbol's first bit
        out[s] = uint8_t((cyclic >> (kFrameBits - 1 - at)) & 7u);
    }
    return out;
}

std::array<uint8_t, kSymbolsPerWord> wordTones(uint32_t word) {
    std::array<uint8_t, kSymbolsPerWord> tones = wordTribits(word);
    for (uint8_t &t : tones)
        t = toneForTribit(t);
    return tones;
}

} // namespace aledec::codec
