// ALE word codec: Golay code, word layout, worked example vectors and round trips.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codec/AleWord.h"
#include "codec/CharSet.h"
#include "codec/Golay.h"
#include "codec/WordDecision.h"

using namespace aledec::codec;

namespace {

std::string frameText(uint64_t frame) {
    std::string s;
    for (int i = 48; i >= 0; --i) {
        s += char('0' + ((frame >> i) & 1));
        if (i % 7 == 0 && i != 0)
            s += ' ';
    }
    return s;
}

template <size_t N>
std::array<int, N> toInts(const std::array<uint8_t, N> &a) {
    std::array<int, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = a[i];
    return out;
}

} // namespace

TEST(CodecGolay, GeneratorRowsAndWeightDistribution) {
    const uint16_t rows[12] = {0xAE3, 0xF92, 0xD2B, 0xC76, 0xCD9, 0x66D,
                               0x337, 0xB78, 0x5BC, 0x2DE, 0xB8D, 0x5C7};
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(golayChecks(uint16_t(0x800 >> r)), rows[r]) << "row " << r + 1;

    std::map<int, int> weights;
    for (uint32_t d = 0; d < 4096; ++d)
        ++weights[std::popcount(golayEncode(uint16_t(d)))];
    const std::map<int, int> expected{{0, 1}, {8, 759}, {12, 2576}, {16, 759}, {24, 1}};
    EXPECT_EQ(weights, expected);
}

TEST(CodecGolay, EveryDataValueRoundTrips) {
    for (uint32_t d = 0; d < 4096; ++d) {
        const GolayDecoded g = golayDecode(golayEncode(uint16_t(d)));
        ASSERT_EQ(g.data, d);
        ASSERT_EQ(g.corrections, 0);
    }
}

// Every 1-, 2- and 3-bit error pattern on a sample of codewords is corrected
// with the right count; every 4-bit pattern on a smaller sample is detected.
TEST(CodecGolay, CorrectsThreeAndDetectsFour) {
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 6; ++trial) {
        const uint16_t data = uint16_t(trial == 0 ? 0 : rng() & 0xFFF);
        const uint32_t cw = golayEncode(data);
        for (int a = 0; a < 24; ++a)
            for (int b = a; b < 24; ++b)
                for (int c = b; c < 24; ++c) {
                    const uint32_t e = (1u << a) | (1u << b) | (1u << c);
                    const GolayDecoded g = golayDecode(cw ^ e);
                    ASSERT_TRUE(g.ok());
                    ASSERT_EQ(g.data, data);
                    ASSERT_EQ(g.corrections, std::popcount(e));
                }
        if (trial >= 2)
            continue;
        for (int a = 0; a < 24; ++a)
            for (int b = a + 1; b < 24; ++b)
                for (int c = b + 1; c < 24; ++c)
                    for (int d = c + 1; d < 24; ++d) {
                        const uint32_t e = (1u << a) | (1u << b) | (1u << c) | (1u << d);
                        const GolayDecoded g = golayDecode(cw ^ e);
                        ASSERT_FALSE(g.ok());
                        ASSERT_EQ(g.corrections, kGolayUncorrectable);
                    }
    }
}

// Soft values of a codeword: ±strong on every bit (first sent first), then
// the listed positions made weak (|weak|, wrong sign when `wrong`) or erased (0).
struct SoftCase {
    const char *what;
    std::vector<int> weakWrong; // positions received weakly with the wrong sign
    std::vector<int> weakRight; // positions received weakly with the right sign
    std::vector<int> erased;    // positions received as 0
    int hardDecodes;            // the signs alone decode to the codeword: 1, 0, or -1 (depends on the data)
};

std::array<float, 24> softOf(uint32_t codeword, const SoftCase &c) {
    std::array<float, 24> soft{};
    auto sign = [&](int i) { return ((codeword >> (23 - i)) & 1u) ? 1.0f : -1.0f; };
    for (int i = 0; i < 24; ++i)
        soft[size_t(i)] = sign(i);
    for (int i : c.weakRight)
        soft[size_t(i)] = 0.2f * sign(i);
    for (int i : c.weakWrong)
        soft[size_t(i)] = -0.1f * sign(i);
    for (int i : c.erased)
        soft[size_t(i)] = 0.0f;
    return soft;
}

// Errors and erasures on bits the receiver was unsure of: hard decoding of the
// signs corrects three and gives up beyond, the soft decoder corrects up to
// seven; the overruled weight and the runner-up margin say how sure it is.
TEST(CodecGolay, SoftDecodingCorrectsUnreliableBits) {
    const SoftCase cases[] = {
        {"clean", {}, {}, {}, 1},
        {"three weak errors", {0, 9, 23}, {}, {}, 1},
        {"four weak errors", {1, 5, 12, 20}, {}, {}, 0},
        {"five weak errors among weak right bits", {2, 7, 11, 16, 22}, {0, 4}, {}, 0},
        {"six weak errors", {0, 3, 6, 9, 12, 15}, {}, {}, 0},
        {"seven weak errors", {1, 4, 8, 13, 17, 19, 21}, {}, {}, 0},
        {"seven erasures", {}, {}, {0, 2, 5, 10, 14, 18, 23}, -1},
        {"two errors and five erasures", {3, 19}, {}, {6, 8, 11, 15, 21}, -1},
    };
    std::mt19937 rng(31);
    for (const SoftCase &c : cases) {
        SCOPED_TRACE(c.what);
        for (int trial = 0; trial < 16; ++trial) {
            const uint16_t data = uint16_t(trial == 0 ? 0 : rng() & 0xFFF);
            const uint32_t codeword = golayEncode(data);
            const auto soft = softOf(codeword, c);
            uint32_t signs = 0;
            for (float v : soft)
                signs = (signs << 1) | (v > 0.0f ? 1u : 0u);
            const GolayDecoded hard = golayDecode(signs);
            if (c.hardDecodes >= 0) {
                EXPECT_EQ(hard.ok() && hard.data == data, c.hardDecodes == 1);
            }

            const GolaySoftDecoded g = golayDecodeSoft(soft.data());
            ASSERT_TRUE(g.ok);
            EXPECT_EQ(g.data, data);
            EXPECT_EQ(g.flips, std::popcount(codeword ^ signs));
            EXPECT_NEAR(g.discrepancy, 0.1f * float(c.weakWrong.size()), 1e-4f);
            EXPECT_GT(g.runnerUp, g.discrepancy); // the decision is unique
        }
    }
}

// Non-finite or all-zero input still gives a codeword and no undefined result.
TEST(CodecGolay, SoftDecodingOfDegenerateInput) {
    float zeros[24] = {};
    const GolaySoftDecoded z = golayDecodeSoft(zeros);
    EXPECT_TRUE(z.ok);
    EXPECT_EQ(z.data, 0);
    EXPECT_EQ(z.meanReliability, 0.0f);
    float odd[24];
    for (int i = 0; i < 24; ++i)
        odd[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 2 ? 1.0f : -1.0f);
    const GolaySoftDecoded n = golayDecodeSoft(odd);
    EXPECT_TRUE(n.ok);
    EXPECT_LE(n.flips, 24);
}

struct WorkedExample {
    const char *name;
    uint32_t word;
    uint32_t golayA;
    uint32_t golayBSent;
    const char *frame; // empty when the sheet gives none
    std::array<int, 49> tribits;
};

TEST(CodecWord, WorkedExamplesBitExact) {
    const WorkedExample examples[] = {
        {"TO ABC",
         0x506143,
         0x506AB7,
         0x143BAE,
         "0010001 1000100 0000101 1011100 1101110 0111001 1111100",
         {1, 0, 6, 1, 0, 0, 5, 5, 6, 3, 3, 4, 7, 1, 7, 6, 0, 4, 3, 0, 4, 0, 2, 6, 7,
          1, 5, 6, 3, 4, 7, 7, 0, 2, 1, 4, 2, 0, 1, 3, 3, 4, 6, 7, 1, 6, 3, 7, 4}},
        {"TIS XYZ",
         0xB62CDA,
         0xB62569,
         0xCDA573,
         "1101101 0011110 0101001 1000011 0011001 1110110 0001110",
         {6, 6, 4, 7, 4, 5, 1, 4, 1, 4, 6, 3, 6, 6, 0, 7, 3, 3, 2, 3, 6, 2, 4, 6, 0,
          6, 3, 1, 7, 3, 0, 3, 5, 5, 5, 1, 7, 1, 2, 3, 0, 3, 1, 4, 7, 5, 4, 1, 6}},
    };
    EXPECT_EQ(packWord(TO, 'A', 'B', 'C'), 0x506143u);
    EXPECT_EQ(packWord(TIS, 'X', 'Y', 'Z'), 0xB62CDAu);
    for (const WorkedExample &ex : examples) {
        SCOPED_TRACE(ex.name);
        EXPECT_EQ(codewordA(ex.word), ex.golayA);
        EXPECT_EQ(codewordB(ex.word), ex.golayBSent);
        EXPECT_EQ(frameText(frameBits(ex.word)), ex.frame);
        EXPECT_EQ(toInts(wordTribits(ex.word)), ex.tribits);
        const WordDecision d = decideHard(wordTribits(ex.word).data());
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.word, ex.word);
        EXPECT_EQ(d.nonUnanimous, 0);
        EXPECT_EQ(d.maxCorrections(), 0);
    }
    // The first ten tones of TO ABC, in Hz.
    const int hz[10] = {1000, 750, 1750, 1000, 750, 750, 2250, 2250, 1750, 1250};
    const auto tones = wordTones(0x506143);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(toneHz(tones[size_t(i)]), hz[i]) << "symbol " << i + 1;
}

TEST(CodecWord, LinkQualityWord) {
    const uint32_t w = lqaWord(0, 3, 20, 5);
    EXPECT_EQ(w, 0xD84E85u);
    const WordFields f = unpackWord(w);
    EXPECT_EQ(f.preamble, CMD);
    EXPECT_EQ(f.chars[0], 'a');
    EXPECT_EQ(f.chars[1], 0x1D);
    EXPECT_EQ(f.chars[2], 0x05);
    EXPECT_EQ(codewordA(w), 0xD84700u);
    EXPECT_EQ(codewordB(w), 0xE85C65u);
    EXPECT_EQ(unpackWord(lqaWord(1, 7, 31, 31)).chars[1] * 128 + unpackWord(lqaWord(1, 7, 31, 31)).chars[2],
              16383);
}

TEST(CodecWord, ToneAndTribitMappingsAreGrayAndInverse) {
    const int tribitOfTone[8] = {0, 1, 3, 2, 6, 7, 5, 4};
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(tribitForTone(n), tribitOfTone[n]);
        EXPECT_EQ(toneForTribit(tribitForTone(n)), n);
    }
    for (int p = 0; p < 8; ++p)
        EXPECT_FALSE(preambleName(p).empty());
    EXPECT_EQ(preambleName(3), "TWAS");
    EXPECT_TRUE(preambleName(8).empty());
    EXPECT_TRUE(preambleName(-1).empty());
}

// Every preamble with random data, hard and soft (ideal energies), plus all 4096
// values of each half through the whole word layer.
TEST(CodecWord, RoundTripEveryPatternClass) {
    std::mt19937 rng(777);
    auto check = [](uint32_t word) {
        const auto tribits = wordTribits(word);
        const WordDecision hard = decideHard(tribits.data());
        float energies[49 * 8] = {};
        const auto tones = wordTones(word);
        for (int s = 0; s < 49; ++s)
            energies[s * 8 + tones[size_t(s)]] = 2.5f;
        const WordDecision soft = decideSoft(energies);
        for (const WordDecision &d : {hard, soft}) {
            ASSERT_TRUE(d.ok);
            ASSERT_EQ(d.word, word);
            ASSERT_EQ(d.preamble, int(word >> 21));
            ASSERT_EQ(d.chars[0], (word >> 14) & 0x7F);
            ASSERT_EQ(d.chars[1], (word >> 7) & 0x7F);
            ASSERT_EQ(d.chars[2], word & 0x7F);
            ASSERT_EQ(d.nonUnanimous, 0);
            ASSERT_EQ(d.maxCorrections(), 0);
        }
        ASSERT_FLOAT_EQ(soft.reliability, 1.0f);
    };
    for (int p = 0; p < 8; ++p)
        for (int i = 0; i < 64; ++i)
            check((uint32_t(p) << 21) | (rng() & 0x1FFFFF));
    for (uint32_t h = 0; h < 4096; ++h) {
        check(h << 12 | (rng() & 0xFFF));
        check((rng() & 0xFFF000) | h);
    }
}

// Errors in one copy are outvoted and only counted; errors in two copies of up
// to three bits per half are left to Golay, which corrects them.
TEST(CodecDecision, VoteCountsAndGolayCorrections) {
    const uint32_t word = packWord(TO, 'K', '7', 'Q');
    const auto clean = wordTribits(word);
    auto flipStreamBit = [](std::array<uint8_t, 49> &t, int k) {
        t[size_t(k / 3)] ^= uint8_t(1 << (2 - k % 3));
    };

    struct Case {
        const char *what;
        std::vector<int> oneCopy;   // frame positions flipped in copy 1 only
        std::vector<int> twoCopies; // frame positions flipped in copies 2 and 3
        int nonUnanimous;
        int corrA, corrB;
        bool ok;
    };
    const Case cases[] = {
        {"one copy everywhere",
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
          24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47},
         {},
         48,
         0,
         0,
         true},
        {"stuff bit ignored", {48}, {48}, 0, 0, 0, true},
        {"one bit per half", {}, {0, 1}, 2, 1, 1, true},
        {"three bits per half", {}, {0, 2, 46, 1, 3, 47}, 6, 3, 3, true},
        {"four bits in A", {}, {0, 2, 4, 6}, 4, kGolayUncorrectable, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto t = clean;
        for (int p : c.oneCopy)
            flipStreamBit(t, p);
        for (int p : c.twoCopies) {
            flipStreamBit(t, p + 49);
            flipStreamBit(t, p + 98);
        }
        const WordDecision d = decideHard(t.data());
        EXPECT_EQ(d.nonUnanimous, c.nonUnanimous);
        EXPECT_EQ(d.corrections[0], c.corrA);
        EXPECT_EQ(d.corrections[1], c.corrB);
        EXPECT_EQ(d.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(d.word, word);
        }
    }
}

// The opposite sideband maps tone n to 7 - n: the word survives the vote, with
// every vote split.
TEST(CodecDecision, MirroredTonesGiveWordWithAllVotesSplit) {
    const uint32_t word = packWord(TO, 'A', 'B', 'C');
    auto tribits = wordTribits(word);
    for (uint8_t &t : tribits)
        t = tribitForTone(7 - toneForTribit(t));
    const WordDecision d = decideHard(tribits.data());
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.word, word);
    EXPECT_EQ(d.maxCorrections(), 0);
    EXPECT_EQ(d.nonUnanimous, 48);
}

// Inside a word sent again and again every window's three copies agree; 15
// symbols late the vote is two corrections from another codeword, and the
// relation runs both ways: only the weight of what each grid's decisions
// overrule tells which is the word's own.
TEST(CodecDecision, AWordSentAgainReadOffItsGrid) {
    const uint32_t to = packWord(TO, '1', 'I', 'F');
    const uint32_t from = packWord(FROM, 'L', '2', '1');
    const WordDecision own = decideLate(to, 0);
    EXPECT_TRUE(own.ok);
    EXPECT_EQ(own.word, to);
    EXPECT_EQ(own.maxCorrections(), 0);
    const WordDecision late = decideLate(to, 15);
    EXPECT_TRUE(late.ok);
    EXPECT_EQ(late.word, from);
    EXPECT_EQ(late.corrections[0], 0);
    EXPECT_EQ(late.corrections[1], 2);
    EXPECT_EQ(late.nonUnanimous, 0);
    EXPECT_EQ(decideLate(from, 34).word, to);
}

TEST(CodecDecision, SoftFormsAgreeAndSurviveBadEnergies) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    float energies[49 * 8];
    for (float &e : energies)
        e = u(rng);
    const float *ptrs[49];
    for (int s = 0; s < 49; ++s)
        ptrs[s] = energies + (48 - s) * 8; // reversed order: a different window
    float reversed[49 * 8];
    for (int s = 0; s < 49; ++s)
        for (int n = 0; n < 8; ++n)
            reversed[s * 8 + n] = energies[(48 - s) * 8 + n];
    SymbolMetrics metrics[49];
    const SymbolMetrics *metricPtrs[49];
    for (int s = 0; s < 49; ++s) {
        metrics[s] = symbolMetrics(reversed + s * 8);
        metricPtrs[s] = &metrics[s];
    }
    const WordDecision a = decideSoft(ptrs);
    for (const WordDecision &b : {decideSoft(reversed), decideMetrics(metrics), decideMetrics(metricPtrs)}) {
        EXPECT_EQ(a.word, b.word);
        EXPECT_EQ(a.nonUnanimous, b.nonUnanimous);
        EXPECT_EQ(a.corrections[0], b.corrections[0]);
        EXPECT_EQ(a.corrections[1], b.corrections[1]);
        EXPECT_FLOAT_EQ(a.reliability, b.reliability);
    }

    energies[3] = std::numeric_limits<float>::quiet_NaN();
    energies[11] = std::numeric_limits<float>::infinity();
    energies[20] = -5.0f;
    energies[30] = std::numeric_limits<float>::max();
    const WordDecision c = decideSoft(energies);
    EXPECT_GE(c.nonUnanimous, 0);
    EXPECT_LE(c.nonUnanimous, 48);
    EXPECT_GE(c.reliability, 0.0f);
    EXPECT_LE(c.reliability, 1.0f);
    float zeros[49 * 8] = {};
    const WordDecision z = decideSoft(zeros);
    EXPECT_EQ(z.reliability, 0.0f);
}

// A window's energies in one array (metrics four symbols at a time) and by
// symbol pointers (one symbol at a time) decide exactly alike, also with ties
// between tones, zeros and energies that are not finite, negative or huge.
TEST(CodecDecision, SoftFormsAgreeExactly) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -2.0f,
                              std::numeric_limits<float>::max(),
                              0.0f,
                              -0.0f,
                              3.1e38f};
    for (int window = 0; window < 60; ++window) {
        float energies[49 * 8];
        for (float &e : energies) {
            e = u(rng);
            if (window % 3 == 1)
                e = std::floor(e * 3.0f); // few levels: ties for the strongest tone
            if (window % 3 == 2 && rng() % 8 == 0)
                e = specials[rng() % std::size(specials)];
        }
        const float *ptrs[49];
        for (int s = 0; s < 49; ++s)
            ptrs[s] = energies + s * 8;
        const WordDecision a = decideSoft(ptrs);
        // A first-half test that every half passes changes nothing; one that
        // none passes leaves the decision not ok.
        for (const WordDecision &b :
             {decideSoft(energies), decideSoft(energies, [](const WordDecision &) { return true; })}) {
            EXPECT_EQ(a.ok, b.ok);
            EXPECT_EQ(a.word, b.word);
            EXPECT_EQ(a.nonUnanimous, b.nonUnanimous);
            EXPECT_EQ(a.reliability, b.reliability);
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(a.corrections[k], b.corrections[k]);
                EXPECT_EQ(a.discrepancy[k], b.discrepancy[k]);
                EXPECT_EQ(a.margin[k], b.margin[k]);
            }
        }
        const WordDecision refused = decideSoft(energies, [](const WordDecision &) { return false; });
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.corrections[0], a.corrections[0]);
        EXPECT_EQ(refused.margin[0], a.margin[0]);
    }
}

// Non-coherent tone energies in white noise (known timing): the soft decision
// loses clearly fewer words than the hard vote, and keeps the hard BER figure.
TEST(CodecDecision, SoftBeatsHardOnNoisyEnergies) {
    std::mt19937 rng(2024);
    std::normal_distribution<float> gauss(0.0f, std::sqrt(0.5f));     // complex noise, unit power
    const float amplitude = std::sqrt(std::pow(10.0f, 4.8f / 10.0f)); // Es/N0 4.8 dB (-9 dB in 3 kHz)
    const int words = 400;
    int hardLost = 0;
    int softLost = 0;
    for (int i = 0; i < words; ++i) {
        const uint32_t word = rng() & 0xFFFFFF;
        const auto tones = wordTones(word);
        float energies[49 * 8];
        uint8_t tribits[49];
        for (int s = 0; s < 49; ++s) {
            int best = 0;
            for (int n = 0; n < 8; ++n) {
                const float re = gauss(rng) + (n == tones[size_t(s)] ? amplitude : 0.0f);
                const float im = gauss(rng);
                energies[s * 8 + n] = re * re + im * im;
                if (energies[s * 8 + n] > energies[s * 8 + best])
                    best = n;
            }
            tribits[s] = tribitForTone(best);
        }
        const WordDecision hard = decideHard(tribits);
        const WordDecision soft = decideSoft(energies);
        ASSERT_EQ(soft.nonUnanimous, hard.nonUnanimous);
        hardLost += (hard.ok && hard.word == word) ? 0 : 1;
        softLost += (soft.ok && soft.word == word) ? 0 : 1;
    }
    std::printf("words lost of %d: hard %d, soft %d\n", words, hardLost, softLost);
    EXPECT_GT(hardLost, 60);
    EXPECT_LT(softLost * 2, hardLost);
}

TEST(CodecCharSet, SetSizesAndMembers) {
    int basic = 0;
    int expanded = 0;
    for (int c = 0; c < 128; ++c) {
        basic += inBasic38(uint8_t(c)) ? 1 : 0;
        expanded += inExpanded64(uint8_t(c)) ? 1 : 0;
        if (inBasic38(uint8_t(c))) {
            EXPECT_TRUE(inExpanded64(uint8_t(c))) << c;
        }
    }
    EXPECT_EQ(basic, 38);
    EXPECT_EQ(expanded, 64);
    const uint8_t address[3] = {'A', '@', '?'};
    const uint8_t text[3] = {' ', '_', '9'};
    const uint8_t command[3] = {'a', 0x1D, 0x05};
    EXPECT_TRUE(allInBasic38(address));
    EXPECT_FALSE(allInBasic38(text));
    EXPECT_TRUE(allInExpanded64(text));
    EXPECT_FALSE(allInExpanded64(command));
}
