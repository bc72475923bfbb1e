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

uint64_t frameBits(uint32_t word) {
    const uint32_t a = codewordA(word);
    const uint32_t b = codewordB(word);
    uint64_t frame = 0;
    for (int i = 0; i < 24; ++i) {
        frame = (frame << 1) | ((a >> (23 - i)) & 1u);
        frame = (frame << 1) | ((b >> (23 - i)) & 1u);
    }
    return frame << 1; // stuff bit 0
}

std::array<uint8_t, kSymbolsPerWord> wordTribits(uint32_t word) {
    const uint64_t frame = frameBits(word);
    // The frame sent three times over, three bits per symbol; `at` is the
    // frame position of the symbol's first bit.
    std::array<uint8_t, kSymbolsPerWord> out{};
    int at = 0;
    for (size_t s = 0; s < out.size(); ++s) {
        if (at + 3 <= kFrameBits) {
            out[s] = uint8_t((frame >> (kFrameBits - 3 - at)) & 7u);
        } else {
            // The symbol spans the end of one copy and the start of the next.
            for (int b = 0; b < 3; ++b) {
                const int p = (at + b) % kFrameBits;
                out[s] = uint8_t(out[s] | (((frame >> (kFrameBits - 1 - p)) & 1u) << (2 - b)));
            }
        }
        at = (at + 3) % kFrameBits;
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
