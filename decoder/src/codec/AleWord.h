#pragma once
// The 24-bit ALE word and its line coding:
//   word = preamble<<21 | c1<<14 | c2<<7 | c3 (bit 23 is sent first);
//   half A = bits 23..12, half B = bits 11..0, each Golay-coded, B's check bits inverted;
//   49-bit frame A1 B1 A2 B2 … A24 B24 S (S = stuff bit 0), sent three times
//   = 147 bits = 49 tribits (first bit of each group of three is the MSB);
//   tribit ↔ tone index by a binary-reflected Gray code, tone n at 750 + 250·n Hz.

#include <array>
#include <cstdint>
#include <string_view>

namespace aledec::codec {

inline constexpr int kSymbolsPerWord = 49; // tribits of one redundant word (392 ms)
inline constexpr int kFrameBits = 49;      // one copy: 48 coded bits + stuff bit
inline constexpr int kCodedBits = 48;      // votes counted for the BER figure
inline constexpr int kTones = 8;
inline constexpr double kSymbolSeconds = 0.008; // one tone
inline constexpr double kWordSeconds = 0.392;   // one redundant word
inline constexpr double kFirstToneHz = 750.0;
inline constexpr double kToneSpacingHz = 250.0;

enum Preamble : int { DATA = 0, THRU = 1, TO = 2, TWAS = 3, FROM = 4, TIS = 5, CMD = 6, REP = 7 };

// "DATA", "THRU", "TO", "TWAS", "FROM", "TIS", "CMD", "REP"; "" outside 0..7.
std::string_view preambleName(int preamble);

struct WordFields {
    int preamble = 0;
    uint8_t chars[3] = {0, 0, 0};
};

// Packs preamble (3 bits) and three 7-bit characters (higher bits dropped).
constexpr uint32_t packWord(int preamble, uint8_t c1, uint8_t c2, uint8_t c3) {
    return (uint32_t(preamble & 7) << 21) | (uint32_t(c1 & 0x7F) << 14) | (uint32_t(c2 & 0x7F) << 7) |
           uint32_t(c3 & 0x7F);
}
WordFields unpackWord(uint32_t word);

// The link-quality CMD word: "a", then v = KA<<13 | MP<<10 | SINAD<<5 | BER in the
// second and third characters (v>>7, v&127). Each field is masked to its width.
uint32_t lqaWord(int ka, int mp, int sinad, int ber);

// Golay codewords of the two halves, B with its check bits inverted (as sent).
uint32_t codewordA(uint32_t word);
uint32_t codewordB(uint32_t word);

// The 49-bit frame, first-sent bit in bit 48 (stuff bit 0 in bit 0).
uint64_t frameBits(uint32_t word);

// The 49 tribits (0..7) of one redundant word, in transmit order.
std::array<uint8_t, kSymbolsPerWord> wordTribits(uint32_t word);

// The 49 tone indexes (0..7, tone n at 750 + 250·n Hz) of one redundant word.
std::array<uint8_t, kSymbolsPerWord> wordTones(uint32_t word);

constexpr uint8_t tribitForTone(int toneIndex) { return uint8_t((toneIndex ^ (toneIndex >> 1)) & 7); }
constexpr uint8_t toneForTribit(int tribit) { return uint8_t((tribit ^ (tribit >> 1) ^ (tribit >> 2)) & 7); }
constexpr double toneHz(int toneIndex) { return kFirstToneHz + kToneSpacingHz * toneIndex; }

} // namespace aledec::codec
