// Unit tests of the demodulator's pieces: spectrum geometry and windows,
// click blanker, packed energies and hard decisions, bin floors, tone offsets, channel
// plan, vote counting, the word search's acquisition
// and the collision filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>

#include "codec/AleWord.h"
#include "codec/WordDecision.h"
#include "demod/AnalysisWindow.h"
#include "demod/BandAnalyser.h"
#include "demod/BandGeometry.h"
#include "demod/BinFloor.h"
#include "demod/ChannelPlan.h"
#include "demod/CollisionFilter.h"
#include "demod/ConverterRails.h"
#include "demod/DetectorTribits.h"
#include "demod/EnergyRing.h"
#include "demod/ToneDecision.h"
#include "demod/ToneOffset.h"
#include "demod/WordSearch.h"

using namespace aledec;
using namespace aledec::demod;

namespace {

TEST(DemodGeometry, GridFollowsTheRequestedResolution) {
    const auto g = makeGeometry(2.4e6, 131072);
    ASSERT_TRUE(g.valid());
    EXPECT_EQ(g.windowLength, 19200);
    EXPECT_EQ(g.fftLength, 38400);
    EXPECT_DOUBLE_EQ(g.binHz, 62.5);
    EXPECT_EQ(g.toneStep, 4);
    EXPECT_DOUBLE_EQ(g.hop, 4800.0);
    EXPECT_EQ(g.frameStart(3), 14400);

    const auto coarse = makeGeometry(48000, 256); // 187.5 Hz requested
    EXPECT_DOUBLE_EQ(coarse.binHz, 125.0);
    EXPECT_EQ(coarse.toneStep, 2);

    const auto odd = makeGeometry(44100, 2048);
    EXPECT_EQ(odd.toneStep, 4);
    EXPECT_NEAR(odd.hop, 88.2, 1e-9);
}

TEST(DemodGeometry, RejectsUnusableRates) {
    for (double rate : {0.0, -48000.0, 100.0, 1e9, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(makeGeometry(rate, 2048).valid()) << rate;
}

TEST(DemodWindow, EveryTypeIsSymmetricAndBounded) {
    for (int64_t type = -1; type <= kWindowTypes; ++type) {
        const auto w = analysisWindow(type, 384);
        ASSERT_EQ(w.size(), 384u);
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_NEAR(w[i], w[w.size() - 1 - i], 1e-6) << type;
            EXPECT_GE(w[i], -1e-6f);
            EXPECT_LE(w[i], 1.0f + 1e-6f);
        }
        const bool rectangular = type <= 0 || type >= kWindowTypes;
        EXPECT_EQ(w.front() == 1.0f, rectangular) << type;
        EXPECT_NEAR(w[192], 1.0f, 0.01f) << type;
    }
}

TEST(DemodEnergy, PackingRoundsAndKeepsOrder) {
    EXPECT_EQ(packEnergy(0.0f), 0);
    EXPECT_EQ(packEnergy(-1.0f), 0);
    EXPECT_EQ(packEnergy(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(packEnergy(std::numeric_limits<float>::infinity()), 0x7F7F);
    EXPECT_FLOAT_EQ(unpackEnergy(packEnergy(1.0f)), 1.0f);
    EXPECT_NEAR(unpackEnergy(packEnergy(1234.5f)), 1234.5f, 1234.5f / 128);
    uint16_t previous = 0;
    for (float e = 1e-30f; e < 1e30f; e *= 1.7f) {
        const uint16_t p = packEnergy(e);
        EXPECT_GE(p, previous);
        previous = p;
    }
}

TEST(DemodEnergy, VectorPackingMatchesScalar) {
    std::mt19937 rng(5);
    std::normal_distribution<float> normal(0.0f, 1000.0f);
    std::vector<float> values(2 * 37);
    for (auto &v : values)
        v = normal(rng);
    values[6] = std::numeric_limits<float>::quiet_NaN();
    values[9] = std::numeric_limits<float>::infinity();
    values[12] = 3e38f;
    std::vector<uint16_t> packed(37);
    packEnergies(values.data(), 37, packed.data());
    for (size_t m = 0; m < 37; ++m)
        EXPECT_EQ(packed[m],
                  packEnergy(values[2 * m] * values[2 * m] + values[2 * m + 1] * values[2 * m + 1]))
            << m;
}

// Every bin's energy times its own scale, wherever a run of bins starts and
// ends: the vector loops (sixteen, eight and four bins at a time) and the
// scalar tail give the products the plain loop packs.
TEST(DemodEnergy, PackingTimesEveryBinsScaleMatchesThePlainProducts) {
    constexpr size_t kBins = 100;
    std::mt19937 rng(9);
    std::normal_distribution<float> normal(0.0f, 1000.0f);
    std::uniform_real_distribution<float> level(1e-6f, 10.0f);
    std::vector<float> binScale(kBins);
    for (float &scale : binScale)
        scale = level(rng);
    std::vector<float> values(2 * kBins);
    for (auto &v : values)
        v = normal(rng);
    values[40] = std::numeric_limits<float>::infinity();
    for (const auto &[first, count] : {std::pair<size_t, size_t>{0, kBins},
                                       {0, 16},
                                       {5, 95},
                                       {16, 84},
                                       {21, 3},
                                       {30, 41},
                                       {47, 53},
                                       {64, 36},
                                       {99, 1},
                                       {10, 0}}) {
        std::vector<uint16_t> packed(count + 1, 0xFFFF);
        std::vector<uint16_t> plain(count + 1, 0xFFFF);
        packEnergies(values.data() + 2 * first, count, packed.data(), binScale.data() + first);
        for (size_t m = 0; m < count; ++m) {
            const float re = values[2 * (first + m)];
            const float im = values[2 * (first + m) + 1];
            plain[m] = packEnergy((re * re + im * im) * binScale[first + m]);
        }
        EXPECT_EQ(packed, plain) << first << " " << count;
    }
}

// Near a strong signal each bin is the lower of the rectangular and the
// Hann-tapered energy where the taper keeps less than a quarter: the vector
// loop and the scalar tail give what the plain rule gives bin by bin, for
// every neighbour distance, with and without a scale per bin, wherever a run
// starts and ends, and on both sides of the quarter.
TEST(DemodEnergy, LowerLeakagePackingMatchesThePlainRule) {
    constexpr size_t kBins = 90;
    std::mt19937 rng(21);
    std::normal_distribution<float> normal(0.0f, 1000.0f);
    std::uniform_real_distribution<float> level(1e-6f, 10.0f);
    std::vector<std::complex<float>> values(kBins);
    for (auto &v : values)
        v = {normal(rng), normal(rng)};
    values[37] = {std::numeric_limits<float>::infinity(), 1.0f};
    values[52] = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
    std::vector<float> binScale(kBins);
    for (float &scale : binScale)
        scale = level(rng);
    int tapered = 0;
    int rectangular = 0;
    for (const size_t shift : {1, 2, 3}) {
        for (const auto &[first, count] :
             {std::pair<size_t, size_t>{3, 84}, {3, 8}, {5, 17}, {12, 31}, {40, 7}, {80, 5}, {9, 0}}) {
            for (const bool scaled : {false, true}) {
                const float *scale = scaled ? binScale.data() + first : nullptr;
                std::vector<uint16_t> packed(count + 1, 0xFFFF);
                std::vector<uint16_t> plain(count + 1, 0xFFFF);
                packLowerLeakage(reinterpret_cast<const float *>(values.data() + first), count, shift,
                                 packed.data(), scale);
                for (size_t m = 0; m < count; ++m) {
                    const std::complex<float> x = values[first + m];
                    const std::complex<float> hann =
                        x - 0.5f * (values[first + m + shift] + values[first + m - shift]);
                    const float r = std::norm(x);
                    const float t = std::norm(hann);
                    const bool taper = t < 0.25f * r;
                    tapered += taper ? 1 : 0;
                    rectangular += taper ? 0 : 1;
                    const float e = taper ? t : r;
                    plain[m] = packEnergy(scaled ? e * binScale[first + m] : e);
                }
                EXPECT_EQ(packed, plain) << shift << " " << first << " " << count << " " << scaled;
            }
        }
    }
    EXPECT_GT(tapered, 20);
    EXPECT_GT(rectangular, 50);
}

// Widths that leave every vector width's loop some positions to do.
// |x|² is two products and one sum, never a fused multiply-add (whose single
// rounding would move some energies across a packing boundary): complex values
// near such boundaries, where the two differ after packing, pack as the plain sum does.
TEST(DemodEnergy, PackingDoesNotFuseTheSquares) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> part(0.0f, 1.0f);
    std::vector<float> values;
    for (int trial = 0; trial < 1000000 && values.size() < 2 * 64; ++trial) {
        // A sum next to a halfway point between two packed values.
        const float target =
            std::bit_cast<float>((std::bit_cast<uint32_t>(1.0f + part(rng)) & 0xFFFF0000u) | 0x8000u);
        const float re = std::sqrt(target) * part(rng);
        const float im = std::sqrt(target - re * re);
        const float squareRe = re * re;
        const float squareIm = im * im;
        if (packEnergy(squareRe + squareIm) != packEnergy(std::fma(re, re, squareIm))) {
            values.push_back(re);
            values.push_back(im);
        }
    }
    ASSERT_EQ(values.size(), 2u * 64);
    const std::vector<float> ones(64, 1.0f);
    std::vector<uint16_t> packed(64);
    std::vector<uint16_t> scaled(64);
    packEnergies(values.data(), 64, packed.data());
    packEnergies(values.data(), 64, scaled.data(), ones.data());
    for (size_t m = 0; m < 64; ++m) {
        const float squareRe = values[2 * m] * values[2 * m];
        const float squareIm = values[2 * m + 1] * values[2 * m + 1];
        EXPECT_EQ(packed[m], packEnergy(squareRe + squareIm)) << m;
        EXPECT_EQ(scaled[m], packEnergy(squareRe + squareIm)) << m;
    }
}

TEST(DemodEnergy, HardDecisionsPickTheStrongestTone) {
    for (const auto &[step, width] : {std::pair{2, 203}, {4, 203}, {4, 262}}) {
        std::mt19937 rng{uint32_t(step + width)};
        std::uniform_int_distribution<int> value(0, 0x7F7F);
        std::vector<uint16_t> row(static_cast<size_t>(width));
        for (size_t j = 0; j < row.size(); ++j)
            row[j] = uint16_t(j % 4 == 0 ? value(rng) : value(rng) % 40); // many ties: the lowest tone wins
        std::vector<uint8_t> hard(row.size(), 0xFF);
        hardDecisions(row.data(), row.size(), step, hard.data());
        for (size_t j = 0; j < row.size(); ++j) {
            if (j + size_t(7 * step) >= row.size()) {
                EXPECT_EQ(hard[j], 0);
                continue;
            }
            int best = 0;
            for (int n = 1; n < 8; ++n)
                if (row[j + size_t(n * step)] > row[j + size_t(best * step)])
                    best = n;
            EXPECT_EQ(hard[j], codec::tribitForTone(best)) << "step " << step << " at " << j;
        }
    }
}

// Eight tones that tie (no energy at all, or all within one step of the
// packing) hold no symbol: the decision is a guess that changes from frame to
// frame, so that a silent detector splits its votes as on noise instead of
// voting unanimously at every frame (every window then a candidate word).
TEST(DemodEnergy, TonesThatTieGiveAGuessThatSplitsTheVotes) {
    constexpr int kStep = 4;
    constexpr size_t kWidth = 64;
    const std::vector<uint16_t> zeros(kWidth, 0);
    std::vector<uint16_t> even(kWidth); // within one step of each other, as a constant gives
    for (size_t j = 0; j < kWidth; ++j)
        even[j] = uint16_t(packEnergy(0.8633f) + (j / 3) % 2);
    for (const std::vector<uint16_t> *row : {&zeros, static_cast<const std::vector<uint16_t> *>(&even)}) {
        // One timing phase of the detector at position 0: every fourth frame.
        uint64_t bits[3] = {0, 0, 0};
        int fewest = 48;
        double sum = 0;
        int windows = 0;
        std::array<int, 8> seen{};
        for (int64_t tick = 0; tick < kTicksPerSymbol * 600; tick += kTicksPerSymbol) {
            uint8_t hard[kWidth];
            hardDecisions(row->data(), kWidth, kStep, hard, true, tieSeedOf(tick));
            ++seen[hard[0]];
            pushTribit(bits, hard[0]);
            if (tick >= kTicksPerSymbol * kWordSymbols) {
                fewest = std::min(fewest, splitVotes(bits));
                sum += splitVotes(bits);
                ++windows;
            }
        }
        EXPECT_GT(fewest, 20);
        EXPECT_NEAR(sum / windows, 36.0, 2.0); // random tribits: 3 of 4 votes split
        for (int count : seen)
            EXPECT_GT(count, 600 / 8 / 2);
    }
    // One tone two steps above the rest is no tie.
    std::vector<uint16_t> row(kWidth, 0x3F00);
    row[3 * kStep] = 0x3F02;
    uint8_t hard[kWidth];
    hardDecisions(row.data(), kWidth, kStep, hard, true, tieSeedOf(5));
    EXPECT_EQ(hard[0], codec::tribitForTone(3));
}

TEST(DemodChannelPlan, PlacesTonesOnBothSidebands) {
    const auto g = makeGeometry(48000, 2048);
    const std::vector<double> channels = {7095000, -7105000};
    const auto plan = makeChannelPlan(channels, 7100000, g);
    // USB 7095 kHz: tone 0 at -5000 + 750 Hz = bin -68; LSB 7105 kHz: tone 0 at 5000 - 750 Hz = bin 68.
    bool usb = false;
    bool lsb = false;
    for (const Detector &d : plan.detectors) {
        // Every detector near a channel knows where that channel's tone 0 lies.
        EXPECT_DOUBLE_EQ(d.nominalBin, d.direction > 0 ? -68.0 : 68.0);
        if (d.direction > 0 && d.baseBin == -68) {
            usb = true;
            EXPECT_EQ(d.channel, 0);
            EXPECT_EQ(d.bin(7), -68 + 28);
        }
        if (d.direction < 0 && d.baseBin == 68) {
            lsb = true;
            EXPECT_EQ(d.channel, 1);
            EXPECT_EQ(d.bin(7), 68 - 28);
        }
    }
    EXPECT_TRUE(usb);
    EXPECT_TRUE(lsb);
    EXPECT_LE(plan.firstBin, -69);
    EXPECT_GE(plan.firstBin + plan.width - 1, 69);
}

TEST(DemodChannelPlan, SkipsChannelsOutsideTheBand) {
    const auto g = makeGeometry(48000, 2048);
    const std::vector<double> channels = {7123000, -7076000, 7200000,
                                          std::numeric_limits<double>::quiet_NaN(), 7100000};
    const auto plan = makeChannelPlan(channels, 7100000, g);
    for (const Detector &d : plan.detectors)
        EXPECT_EQ(d.channel, 4);
    EXPECT_FALSE(plan.detectors.empty());
    EXPECT_TRUE(makeChannelPlan(channels, 7100000, makeGeometry(0, 0)).detectors.empty());
}

TEST(DemodChannelPlan, HugeListsStayBoundedAndKeepTheLowestIndex) {
    const auto g = makeGeometry(48000, 2048);
    std::vector<double> channels(999999);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i] = (i % 2 ? 1.0 : -1.0) * (7080000.0 + double(i % 40000));
    const auto plan = makeChannelPlan(channels, 7100000, g);
    EXPECT_LE(plan.detectors.size(), 2u * size_t(g.fftLength));
    for (const Detector &d : plan.detectors) {
        EXPECT_LT(d.channel, 40000);                // the first of the equal entries
        if (d.channel > 400 && d.channel < 39600) { // inside the dense run every bin has a channel close by
            EXPECT_LE(std::fabs(d.baseBin - d.nominalBin), 0.5 + 1e-9);
        }
    }
}

TEST(DemodChannelPlan, WordsGoToTheChannelNearestToTheirMeasuredTone) {
    const auto g = makeGeometry(48000, 2048);
    // 100 Hz apart on both sidebands, one entry listed twice.
    const std::vector<double> channels = {7101000, 7101100, -7101100, 7101200, 7101100};
    const auto plan = makeChannelPlan(channels, 7100000, g);
    ASSERT_EQ(plan.channelTones.size(), 4u);
    // USB 7101100 has tone 0 at 1850 Hz, LSB 7101100 at 350 Hz.
    EXPECT_EQ(plan.channelNear(1, 1850.0 + 45.0, -1), 1);
    EXPECT_EQ(plan.channelNear(1, 1850.0 - 45.0, -1), 1);
    EXPECT_EQ(plan.channelNear(1, 1850.0 + 55.0, -1), 3);
    EXPECT_EQ(plan.channelNear(1, 1850.0 - 50.0, -1), 0); // equally near: the lower index
    EXPECT_EQ(plan.channelNear(1, 1e6, -1), 3);
    EXPECT_EQ(plan.channelNear(-1, 350.0 + 40.0, -1), 2);
    EXPECT_EQ(makeChannelPlan({}, 7100000, g).channelNear(1, 0.0, 7), 7);
    for (const Detector &d : plan.detectors) {
        EXPECT_GE(d.lowBin() - 1, plan.firstBin);
        EXPECT_LE(d.highBin() + 1, plan.firstBin + plan.width - 1);
    }
}

// A tone between two grid bins is placed to within a few Hz by the energies
// of its bin and both neighbours, whatever the window.
TEST(DemodToneOffset, MeasuresATonesOffsetFromItsBin) {
    for (const auto &[rate, fft, window] : {std::tuple{48000.0, 2048, 0}, std::tuple{48000.0, 2048, 5},
                                            std::tuple{2.4e6, 131072, 6}, std::tuple{48000.0, 256, 0}}) {
        const auto g = makeGeometry(rate, fft);
        ToneOffset offset;
        offset.configure(g, window);
        BandAnalyser analyser;
        const int bin = 20;
        analyser.configure(g, window, bin - 1, 3);
        for (const double delta : {-0.45, -0.3, -0.1, 0.0, 0.2, 0.35, 0.48}) {
            const double hz = (bin + delta) * g.binHz;
            uint16_t row[3];
            uint8_t hard[3];
            analyser.frame(
                [&](std::complex<float> *in) {
                    for (int i = 0; i < g.windowLength; ++i)
                        in[i] = std::polar(1.0f, float(2.0 * std::numbers::pi * hz * i / rate));
                },
                row, hard);
            EXPECT_NEAR(offset.offsetHz(unpackEnergy(row[0]), unpackEnergy(row[1]), unpackEnergy(row[2])),
                        delta * g.binHz, 0.03 * g.binHz)
                << rate << " " << fft << " " << window << " " << delta;
        }
    }
    EXPECT_EQ(ToneOffset().offsetHz(1, 0, 1), 0.0);
}

// The packed energies of width bins of a frame holding a tone of
// strongAmplitude at (fractional) bin 10.3 and one of amplitude 1 at bin 44,
// each times scale when given, with the leaky runs `marks`.
std::vector<uint16_t> twoToneFrame(const BandAnalyser &analyser, const BandGeometry &g, int width,
                                   float strongAmplitude, std::span<const BinRange> marks,
                                   const float *scale = nullptr) {
    std::vector<uint16_t> row(size_t(width), 0);
    std::vector<uint8_t> hard(size_t(width), 0);
    analyser.frame(
        [&](std::complex<float> *in) {
            for (int i = 0; i < g.windowLength; ++i) {
                const double t = 2.0 * std::numbers::pi * i / g.sampleRate;
                in[i] = std::polar(strongAmplitude, float(10.3 * g.binHz * t)) +
                        std::polar(1.0f, float(44 * g.binHz * t));
            }
        },
        row.data(), hard.data(), scale, marks);
    return row;
}

// Near a strong signal (bins marked leaky) a bin holds the lower of the
// rectangular and the Hann-tapered frame's energy where the taper takes most
// of it: a strong tone's leakage 1.25 to 1.9 kHz away drops by 20 dB and more,
// while a tone keeps its energy in its own bin. Windows of low sidelobes are
// left as they are.
TEST(DemodAnalyser, LeakyBinsLoseAStrongTonesLeakageNotTheirTones) {
    const auto g = makeGeometry(48000, 2048);
    const int width = 64;
    const std::vector<BinRange> leaky{{0, size_t(width)}};
    for (const int64_t window : {0, 5}) {
        BandAnalyser analyser;
        analyser.configure(g, window, 0, width);
        const auto plain = twoToneFrame(analyser, g, width, 100.0f, {});
        const auto marked = twoToneFrame(analyser, g, width, 100.0f, leaky);
        EXPECT_EQ(marked[44], plain[44]) << window;
        for (int bin = 30; bin < 40; ++bin) {
            if (window == 0)
                EXPECT_LT(unpackEnergy(marked[size_t(bin)]), 0.01f * unpackEnergy(plain[size_t(bin)])) << bin;
            else
                EXPECT_EQ(marked[size_t(bin)], plain[size_t(bin)]) << bin;
        }
    }
}

// The leaky bins are marked from the frames a step or two behind: a strong
// signal that has just begun has its leakage lowered from its first frame
// on, where it lies kStrongPeak above its bins' level (their scale); a
// weaker one's bins are read as they are.
TEST(DemodAnalyser, AStrongSignalJustBegunIsLeakyFromItsFirstFrame) {
    const auto g = makeGeometry(48000, 2048);
    const int width = 64;
    BandAnalyser analyser;
    analyser.configure(g, 0, 0, width);
    // The weak tone's energy alone, as the level of every bin.
    const float weak = unpackEnergy(twoToneFrame(analyser, g, width, 0.0f, {})[44]);
    const std::vector<float> scale(size_t(width), 1.0f / weak);
    struct Case {
        const char *what;
        float strongAmplitude;
        bool lowered;
    };
    for (const Case &c : {Case{"60 dB above the level", 1000.0f, true}, Case{"30 dB above", 30.0f, false}}) {
        SCOPED_TRACE(c.what);
        const auto row = twoToneFrame(analyser, g, width, c.strongAmplitude, {}, scale.data());
        // The same frame without the scale, which turns the check off.
        const auto plain = twoToneFrame(analyser, g, width, c.strongAmplitude, {});
        // The weak tone keeps its energy (the strong one's leakage would
        // bury it in the plain frame).
        if (c.lowered) {
            EXPECT_NEAR(unpackEnergy(row[44]), 1.0f, 0.1f);
        }
        for (int bin = 30; bin < 40; ++bin) {
            const float scaled = unpackEnergy(row[size_t(bin)]) * weak;
            if (c.lowered)
                EXPECT_LT(scaled, 0.01f * unpackEnergy(plain[size_t(bin)])) << bin;
            else
                EXPECT_NEAR(scaled, unpackEnergy(plain[size_t(bin)]),
                            0.01f * unpackEnergy(plain[size_t(bin)]))
                    << bin;
        }
    }
}

// The runs a strong bin adds reach kLeakReachBins either side, and
// kFarLeakReachBins while a bin of the row is far stronger (not while one
// falls short of that), clipped to the band, and join the marked runs they
// touch.
TEST(DemodAnalyser, StrongBinsJoinTheLeakyRuns) {
    const size_t width = 1001; // (the last bin alone after groups of four)
    const auto reach = size_t(kLeakReachBins);
    const auto far = size_t(kFarLeakReachBins);
    const uint16_t strong = packEnergy(2.0f * kStrongPeak);
    const uint16_t farStronger = packEnergy(2.0f * kFarLeakPeak);
    const uint16_t shortOfFar = packEnergy(0.5f * kFarLeakPeak);
    const uint16_t below = packEnergy(kStrongPeak);
    struct Case {
        const char *what;
        std::vector<size_t> strongBins;
        std::vector<BinRange> leaky;
        std::vector<BinRange> joined; // empty: none strong
        std::vector<size_t> farBins = {};
        std::vector<size_t> shortBins = {};
    };
    const Case cases[] = {
        {"none", {}, {{10, 20}}, {}},
        {"one", {500}, {}, {{500 - reach, 501 + reach}}},
        {"at the band's edges", {3, 1000}, {}, {{0, 4 + reach}, {1000 - reach, width}}},
        {"the last bin alone", {1000}, {}, {{1000 - reach, width}}},
        {"inside a marked run", {500}, {{300, 700}}, {{300, 700}}},
        {"overlapping one and apart from another",
         {500},
         {{10, 20}, {600, 900}},
         {{10, 20}, {500 - reach, 900}}},
        {"beside a far stronger one", {200}, {}, {{0, 201 + far}, {800 - far, width}}, {800}},
        {"beside one short of far stronger",
         {200},
         {},
         {{200 - reach, 201 + reach}, {800 - reach, 801 + reach}},
         {},
         {800}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> row(width, below);
        for (const size_t j : c.strongBins)
            row[j] = strong;
        for (const size_t j : c.farBins)
            row[j] = farStronger;
        for (const size_t j : c.shortBins)
            row[j] = shortOfFar;
        const std::vector<BinRange> untouched{{1, 2}};
        std::vector<BinRange> joined = untouched;
        EXPECT_EQ(joinStrongBins(row.data(), width, c.leaky, joined), !c.joined.empty());
        EXPECT_EQ(joined, c.joined.empty() ? untouched : c.joined);
    }
}

// A clipping converter holds I or Q at its rails, wherever they lie in the
// recording's units: frames of a call past them are held there, also where
// the receiver tunes after its converter (the samples turned, I and Q off the
// rails, a call clipped in both at the corners' magnitude), while a strong
// signal within them, tuned or not, a float recording's values beyond 1, quiet
// noise on a converter's few steps, a lone tone without noise, a constant and
// silence never are.
TEST(DemodConverterRails, FramesHeldAtTheRecordingsOwnRails) {
    const auto steps = [](float v, float levels) { return std::round(v * levels) / levels; };
    const auto eightBit = [](float v) {
        return (std::clamp(std::round(v * 128.0f + 127.4f), 0.0f, 255.0f) - 127.4f) / 128.0f;
    };
    const struct {
        const char *what;
        float amplitude;                 // of a tone, full-scale units
        float noise;                     // rms of I and Q
        std::function<float(float)> adc; // the converter and how the file stores it
        bool held;
        float tunedAfter = 0.0f; // radians a sample by which the receiver turns the samples, stored 16-bit
    } cases[] = {
        {"16-bit at full scale, 1.1x", 1.1f, 0.05f,
         [&](float v) { return steps(std::clamp(v, -1.0f, 32767.0f / 32768.0f), 32768.0f); }, true},
        {"16-bit, rails at 0.9", 1.4f * 0.9f, 0.05f,
         [&](float v) { return steps(std::clamp(v, -0.9f, 0.9f), 32768.0f); }, true},
        {"float32, rails at 0.9", 3.0f * 0.9f, 0.05f, [](float v) { return std::clamp(v, -0.9f, 0.9f); },
         true},
        {"8-bit stored with its offset", 1.4f, 0.05f, eightBit, true},
        {"lightning crash far past the rails", 0.0f, 50.0f,
         [](float v) { return std::clamp(v, -1.0f, 1.0f); }, true},
        {"float32 beyond 1, no rails", 3.0f, 0.05f, [](float v) { return v; }, false},
        {"16-bit, a strong call within the rails", 0.5f, 0.05f, [&](float v) { return steps(v, 32768.0f); },
         false},
        {"16-bit noise three steps high", 0.0f, 3.0f / 32768.0f, [&](float v) { return steps(v, 32768.0f); },
         false},
        {"8-bit noise, no call", 0.0f, 0.05f, eightBit, false},
        {"16-bit, rails at 0.7, 3x, tuned after", 3.0f * 0.7f, 0.05f,
         [](float v) { return std::clamp(v, -0.7f, 0.7f); }, true, 0.0404f},
        {"16-bit, a strong call within the rails, tuned after", 0.5f, 0.05f, [](float v) { return v; }, false,
         0.0404f},
        {"float32, a lone tone without noise", 0.7f, 0.0f, [](float v) { return v; }, false},
        {"a constant", 0.0f, 0.0f, [](float) { return 0.6f; }, false},
        {"silence", 0.0f, 0.0f, [](float) { return 0.0f; }, false},
    };
    constexpr size_t kHop = 384;
    constexpr int kFrames = 200;
    for (const auto &c : cases) {
        std::mt19937 rng{3};
        std::normal_distribution<float> noise(0.0f, std::max(c.noise, 1e-30f));
        std::vector<std::complex<float>> samples(kHop * kFrames);
        for (size_t i = 0; i < samples.size(); ++i) {
            const std::complex<float> tone = std::polar(c.amplitude, 0.071f * float(i));
            samples[i] = {c.adc(tone.real() + noise(rng)), c.adc(tone.imag() + noise(rng))};
            if (c.tunedAfter != 0.0f) {
                const std::complex<float> turned = samples[i] * std::polar(1.0f, c.tunedAfter * float(i));
                samples[i] = {steps(turned.real(), 32768.0f), steps(turned.imag(), 32768.0f)};
            }
        }
        ConverterRails rails;
        ConverterRails::Look look; // filled anew for each frame
        int held = 0;
        for (int f = 0; f < kFrames; ++f) {
            const std::complex<float> *frame = samples.data() + size_t(f) * kHop;
            ConverterRails::look(
                look, kHop, [&](size_t k, std::complex<float> *pair) { std::copy_n(frame + k, 2, pair); });
            held += rails.heldAfter(look) ? 1 : 0;
        }
        if (c.held)
            EXPECT_EQ(held, kFrames) << c.what;
        else
            EXPECT_EQ(held, 0) << c.what;
    }
}

// Frames judged together against the extremes seen before their step, then
// taken in order, are held exactly where frames taken one by one are: when a
// frame of the step raises the extremes (a louder burst clips at new rails
// inside a step), the frames after it are judged again.
TEST(DemodConverterRails, FramesJudgedTogetherAsOneByOne) {
    constexpr size_t kHop = 384;
    constexpr int kFrames = 120;
    constexpr int kStep = 7;
    std::mt19937 rng{11};
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<std::complex<float>> samples(kHop * kFrames);
    for (size_t i = 0; i < samples.size(); ++i) {
        const int frame = int(i / kHop);
        // Quiet, then clipping at 0.6, but for one frame inside a step that
        // clips at 0.9: the frames after it no longer reach the extremes.
        const float rail = frame < 30 ? 2.0f : (frame == 66 ? 0.9f : 0.6f);
        const float amplitude = frame < 30 ? 0.2f : 1.5f;
        const std::complex<float> tone = std::polar(amplitude, 0.071f * float(i));
        samples[i] = {std::clamp(tone.real() + noise(rng), -rail, rail),
                      std::clamp(tone.imag() + noise(rng), -rail, rail)};
    }
    ConverterRails::Look filled; // filled anew for each frame, as the demodulator's are
    const auto lookAt = [&](int f) {
        const std::complex<float> *frame = samples.data() + size_t(f) * kHop;
        ConverterRails::look(filled, kHop,
                             [&](size_t k, std::complex<float> *pair) { std::copy_n(frame + k, 2, pair); });
        return filled;
    };
    ConverterRails oneByOne;
    ConverterRails together;
    int overturned = 0;
    for (int first = 0; first < kFrames; first += kStep) {
        const int last = std::min(kFrames, first + kStep);
        std::vector<ConverterRails::Look> looks;
        for (int f = first; f < last; ++f) {
            looks.push_back(lookAt(f));
            ConverterRails::prejudge(looks.back(), together.extremes());
        }
        for (int f = first; f < last; ++f) {
            const ConverterRails::Look &judged = looks[size_t(f - first)];
            const bool held = together.heldAfter(judged);
            EXPECT_EQ(held, oneByOne.heldAfter(lookAt(f))) << "frame " << f;
            // Held from the first clipping frame to the louder one: after it,
            // the rails it reached are no longer met.
            EXPECT_EQ(held, f >= 30 && f <= 66) << "frame " << f;
            overturned += held != judged.held ? 1 : 0;
        }
    }
    EXPECT_GT(overturned, 0); // the rails moved inside a step
}

// A look's own extremes are those of its I and of its Q values and of its
// samples' |sample|², from 0; a NaN (a corrupt float sample) never becomes
// one, wherever it falls.
TEST(DemodConverterRails, ALooksOwnExtremesSkipNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::complex<float>> samples = {{nan, 0.2f}, {0.5f, nan},  {-0.3f, -0.6f},
                                                      {nan, nan},  {0.1f, 0.4f}, {-0.2f, nan}};
    ConverterRails::Look look;
    ConverterRails::look(look, samples.size(), [&](size_t k, std::complex<float> *pair) {
        std::copy_n(samples.begin() + std::ptrdiff_t(k), 2, pair);
    });
    ASSERT_EQ(look.count, 4 * samples.size() / 2);
    const float power = 0.3f * 0.3f + 0.6f * 0.6f; // of {-0.3, -0.6}
    const ConverterRails::Extremes expected{{0.5f, 0.4f}, {-0.3f, -0.6f}, power};
    EXPECT_EQ(look.own, expected);
}

// A lone sample at a new extreme, or a few, is no clipping; frames that hold
// their values there, on both sides, are.
TEST(DemodConverterRails, AFewValuesAtTheExtremeAreNotHeld) {
    const struct {
        const char *what;
        int atTop;    // values at +0.8 (of I)
        int atBottom; // values at -0.8 (of I)
        bool held;
    } cases[] = {
        {"one sample", 1, 0, false},        {"one side only", 60, 0, false},
        {"eight, both sides", 4, 4, false}, {"the other side once", 9, 1, false},
        {"ten, both sides", 5, 5, true},    {"many, both sides", 40, 40, true},
    };
    for (const auto &c : cases) {
        // Every value of the samples is looked at: I, Q of sample s are values 2s, 2s + 1.
        std::vector<float> values(4 * ConverterRails::kPairs);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = 0.3f * std::sin(0.37f * float(i));
        for (int k = 0; k < c.atTop; ++k)
            values[size_t(4 * k)] = 0.8f;
        for (int k = 0; k < c.atBottom; ++k)
            values[size_t(4 * k + 2)] = -0.8f;
        ConverterRails::Look look;
        ConverterRails::look(look, values.size() / 2, [&](size_t k, std::complex<float> *pair) {
            pair[0] = {values[2 * k], values[2 * k + 1]};
            pair[1] = {values[2 * k + 2], values[2 * k + 3]};
        });
        ASSERT_EQ(look.count, values.size());
        ConverterRails rails;
        EXPECT_EQ(rails.heldAfter(look), c.held) << c.what;
    }
}

// A frame without noise (silence, a constant, nothing left once its clicks
// are blanked) is steady: its tones may tie. Noise never is.
TEST(DemodBlanker, FramesWithoutNoiseAreSteady) {
    std::mt19937 rng{5};
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<std::complex<float>> zeros(384), constant(384, {0.6f, -0.2f}), noisy(384), clicks(384);
    for (size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = {noise(rng), noise(rng)};
    clicks[17] = clicks[200] = {0.0f, 0.0f};
    clicks[100] = {1.0f, 0.0f}; // a lone step of a recording far below one
    EXPECT_TRUE(blankClicks(zeros.data(), zeros.size()));
    EXPECT_TRUE(blankClicks(constant.data(), constant.size()));
    EXPECT_TRUE(blankClicks(clicks.data(), clicks.size()));
    EXPECT_FALSE(blankClicks(noisy.data(), noisy.size()));
}

// A click is cut out of a frame of noise and a tone; a frame without one
// stays as it was.
TEST(DemodBlanker, ZeroesClicksOnly) {
    std::mt19937 rng(5);
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (const size_t length : {size_t(384), size_t(19200)}) {
        std::vector<std::complex<float>> frame(length);
        for (size_t i = 0; i < length; ++i)
            frame[i] = std::complex<float>(n(rng), n(rng)) + std::polar(30.0f, 0.3f * float(i));
        std::vector<std::complex<float>> clean = frame;
        blankClicks(clean.data(), clean.size());
        EXPECT_EQ(clean, frame);

        const size_t clickStart = length / 3;
        const size_t clickLength = length / 40;
        for (size_t i = clickStart; i < clickStart + clickLength; ++i)
            frame[i] += std::complex<float>(n(rng), n(rng)) * 3000.0f;
        blankClicks(frame.data(), frame.size());
        size_t zeroed = 0;
        for (size_t i = 0; i < length; ++i) {
            const bool inClick = i >= clickStart && i < clickStart + clickLength;
            if (!inClick) {
                EXPECT_EQ(frame[i], clean[i]) << i;
            }
            zeroed += frame[i] == std::complex<float>();
        }
        EXPECT_GE(zeroed, clickLength * 99 / 100);
        EXPECT_LE(zeroed, clickLength);
    }
}

// The floors as the demodulator runs them: each step's frames are divided by
// the current scale while the floor is updated from the step before.
class BinFloorTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 256;
    static constexpr int kFrames = 48;
    BinFloorTest() {
        ring.reset(4 * kFrames, 1, 0, kWidth);
        floor.reset(kWidth);
    }
    // Another number of bins (a band whose width is not a multiple of eight).
    void useWidth(int bins) {
        width = bins;
        ring.reset(4 * kFrames, 1, 0, width);
        floor = BinFloor(); // no room left over from the wider band
        floor.reset(width);
    }
    // Energy of bin j in frame t before scaling.
    template <typename Energy>
    void run(int steps, Energy energy) {
        for (int step = 0; step < steps; ++step, tick += kFrames) {
            for (int64_t t = tick; t < tick + kFrames; ++t)
                for (int j = 0; j < width; ++j)
                    ring.row(t)[j] = packEnergy(energy(t, j) * floor.scale()[j]);
            // In the demodulator's ranges, one task each.
            for (size_t begin = 0; begin < size_t(width); begin += BinFloor::kUpdateBins)
                floor.update(ring, tick - kFrames, step == 0 && tick == 0 ? 0 : kFrames, begin,
                             std::min(size_t(width), begin + BinFloor::kUpdateBins));
            floor.advance();
        }
    }
    // Bins whose level lies over twice the median level of the 16 bins
    // around them: those divided by their own floor.
    std::vector<int> binsAboveTheirSurroundings() const {
        std::vector<int> above;
        for (int j = 0; j < kWidth; ++j) {
            const int lo = std::clamp(j - 8, 0, kWidth - 16);
            std::vector<float> levels;
            for (int k = lo; k < lo + 16; ++k)
                levels.push_back(1.0f / floor.scale()[k]);
            std::nth_element(levels.begin(), levels.begin() + 8, levels.end());
            if (1.0f / floor.scale()[j] > 2.0f * levels[8])
                above.push_back(j);
        }
        return above;
    }
    int width = kWidth;
    EnergyRing ring;
    BinFloor floor;
    int64_t tick = 0;
    std::mt19937 rng{11};
    std::exponential_distribution<float> noise{1.0f};
};

TEST_F(BinFloorTest, ACarrierBecomesTheFloorOfItsBin) {
    // Scaled, a constant carrier lies near 1 − 1/e² (the clipped mean of noise).
    run(8, [&](int64_t, int j) { return 0.01f * noise(rng) + (j == 40 ? 30.0f : 0.0f); });
    EXPECT_NEAR(30.0f * floor.scale()[40], 0.86f, 0.15f);
    EXPECT_NEAR(0.01f * floor.scale()[41], 1.0f, 0.15f);
    EXPECT_EQ(binsAboveTheirSurroundings(), std::vector<int>{40});
    // A carrier that comes later is followed within a second of steps, and
    // one that goes is forgotten at once.
    run(20, [&](int64_t, int j) { return 0.01f * noise(rng) + (j == 90 ? 30.0f : 0.0f); });
    EXPECT_NEAR(30.0f * floor.scale()[90], 0.86f, 0.3f);
    EXPECT_NEAR(0.01f * floor.scale()[40], 1.0f, 0.15f);
    EXPECT_EQ(binsAboveTheirSurroundings(), std::vector<int>{90});
}

// A bin's first floor is the median of its first step's energies over ln 2;
// its level the lower quartile of the floors of the bins centred on it
// (wholly inside the band at its edges), which a bin far above it does not
// take.
TEST_F(BinFloorTest, FirstFloorsAreMediansAndLevelsLowerQuartilesAroundEachBin) {
    std::vector<float> energies(size_t(kFrames) * kWidth);
    for (size_t i = 0; i < energies.size(); ++i)
        energies[i] = noise(rng) * (i % kWidth % 16 == 5 ? 10.0f : 1.0f);
    run(2, [&](int64_t t, int j) { return energies[size_t(t % kFrames) * kWidth + size_t(j)]; });
    std::vector<float> first(kWidth);
    for (size_t j = 0; j < kWidth; ++j) {
        std::vector<float> step;
        for (size_t t = 0; t < kFrames; ++t)
            step.push_back(unpackEnergy(packEnergy(energies[t * kWidth + j])));
        std::sort(step.begin(), step.end());
        first[j] = step[kFrames / 2] / std::numbers::ln2_v<float>;
    }
    constexpr int kAround = int(BinFloor::kBaseBins);
    for (int j = 0; j < kWidth; ++j) {
        const auto lo = first.begin() + std::clamp(j - kAround / 2, 0, kWidth - kAround);
        std::vector<float> around(lo, lo + kAround);
        std::sort(around.begin(), around.end());
        const float quartile = around[kAround / 4];
        EXPECT_EQ(floor.scale()[size_t(j)], 1.0f / (j % 16 == 5 ? first[size_t(j)] : quartile)) << j;
        EXPECT_EQ(floor.baseLevel(size_t(j)), quartile) << j; // the noise around it, whatever its own floor
    }
}

// Bins that fall silent (a receiver's band edge, a muted stretch) lose their
// floors at once and, at the next renewal, the level around them: nothing
// there is divided by what the noise was before. (A width one short of a
// multiple of eight: the last eight bins' windows end at the last bin.)
TEST_F(BinFloorTest, SilentBinsKeepNoLevelFromBefore) {
    useWidth(kWidth - 1);
    run(8, [&](int64_t, int) { return noise(rng); });
    EXPECT_GT(floor.baseLevel(100), 0.0f);
    run(6, [&](int64_t, int j) { return j >= 64 && j < 192 ? 0.0f : noise(rng); });
    for (int j = 64 + int(BinFloor::kBaseBins) / 2; j < 192 - int(BinFloor::kBaseBins) / 2; ++j) {
        EXPECT_EQ(floor.baseLevel(size_t(j)), 0.0f) << j;
        EXPECT_EQ(floor.scale()[j], 1.0f) << j;
    }
    EXPECT_NEAR(floor.scale()[20], 1.0f, 0.15f);
    EXPECT_NEAR(floor.scale()[230], 1.0f, 0.15f);
}

TEST_F(BinFloorTest, TonesOnNowAndThenKeepTheLevelAroundThem) {
    // Bins 64..71 carry a strong tone in one symbol (four frames) of eight in
    // turn, which lifts their floors by about a third.
    run(20, [&](int64_t t, int j) {
        const bool on = j >= 64 && j < 72 && (t / 4) % 8 == j - 64;
        return noise(rng) + (on ? 100.0f : 0.0f);
    });
    std::vector<float> noiseScales;
    for (int j = 48; j < 88; ++j)
        if (j < 64 || j >= 72)
            noiseScales.push_back(floor.scale()[j]);
    std::nth_element(noiseScales.begin(), noiseScales.begin() + 16, noiseScales.end());
    for (int j = 64; j < 72; ++j)
        EXPECT_NEAR(floor.scale()[j] / noiseScales[16], 1.0f, 0.15f) << j;
    EXPECT_TRUE(binsAboveTheirSurroundings().empty());
    EXPECT_NEAR(floor.scale()[80], 1.0f, 0.15f);
}

// A carrier's floor, and so its scale, follows its own energies only, not
// where in the band it lies (which lane of a vector loop, or the loops'
// remainders, takes its bin). The band repeats every 17 bins, so each of its
// carriers comes back one lane further on (a width one short of a multiple of
// eight): steady ones, slowly varying ones (floors that follow) and rising ones
// (floors that double per step), between bins of noise that keep the base
// level far below them.
TEST_F(BinFloorTest, ACarriersScaleIsTheSameWhereverItLies) {
    constexpr int kPeriod = 17;
    useWidth(kWidth - 1);
    auto carrier = [](int64_t t, int r) {
        const float step = float(t / kFrames);
        if (r % 3 == 0)
            return 0.0f; // noise only: at least five in any 16 bins
        switch (r % 4) {
        case 0:
        case 1: return 40.0f + float(r);
        case 2: return 20.0f + 0.5f * float((t * r) % 89);
        default: return 30.0f * std::pow(3.0f, std::min(step, 4.0f) + float(r % 3));
        }
    };
    std::vector<float> pattern(size_t(4 * kFrames) * kPeriod);
    for (float &e : pattern)
        e = noise(rng);
    auto energy = [&](int64_t t, int j) {
        const int r = j % kPeriod;
        return pattern[size_t(t % (4 * kFrames)) * kPeriod + size_t(r)] + carrier(t, r);
    };
    for (int steps : {1, 2, 3, 3}) {
        run(steps, energy);
        for (int j = 0; j + kPeriod < width; ++j)
            if (carrier(0, j % kPeriod) > 0.0f) {
                EXPECT_EQ(std::bit_cast<uint32_t>(floor.scale()[j]),
                          std::bit_cast<uint32_t>(floor.scale()[j + kPeriod]))
                    << "bins " << j << " and " << j + kPeriod << " after " << tick / kFrames << " steps";
            }
    }
}

// Bins within 136 of one holding a signal 40 dB above the quietest level near
// it are leaky (a strong call's leakage may fill them), within 200 of one 58
// dB above the quietest level anywhere (not of one short of that), measured
// from the signal whatever bin it falls on, in a narrow band or across the
// stretches of a wide one that are marked apart; noise and weaker signals
// mark none.
TEST_F(BinFloorTest, BinsNearAStrongSignalAreLeaky) {
    // Peaks over the quietest base level (about 0.8 on this noise).
    constexpr float kStrong = 1.0e5f, kShortOfFar = 3.0e5f, kFar = 1.0e6f;
    const struct {
        int strongBin;
        std::vector<BinRange> leaky;
        int width = kWidth;
        float peak = kStrong;
    } cases[] = {
        {100, {{0, 237}}},
        {101, {{0, 238}}},
        {107, {{0, 244}}},
        {115, {{0, 252}}},
        {200, {{64, 256}}},
        {1020, {{884, 1157}}, 2600},
        {2053, {{1917, 2190}}, 2600},
        {2500, {{2364, 2600}}, 2600},
        {8300, {{8164, 8437}}, 9000},
        {2053, {{1917, 2190}}, 2600, kShortOfFar},
        {2053, {{1853, 2254}}, 2600, kFar},
        {8300, {{8100, 8501}}, 9000, kFar},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.strongBin << " at " << c.peak);
        useWidth(c.width);
        tick = 0;
        run(4, [&](int64_t, int j) { return noise(rng) + (j == c.strongBin ? 3000.0f : 0.0f); });
        EXPECT_TRUE(floor.leaky().empty());
        run(2,
            [&](int64_t t, int j) { return noise(rng) + (j == c.strongBin && t % 8 == 0 ? c.peak : 0.0f); });
        EXPECT_EQ(floor.leaky(), c.leaky);
        run(2, [&](int64_t, int) { return noise(rng); });
        EXPECT_TRUE(floor.leaky().empty());
    }
}

// The 147 hard bits of a word's 49 tribits, optionally mirrored (tone n → 7 − n).
void pushWord(uint64_t (&bits)[3], uint32_t word, bool mirrored) {
    for (uint8_t t : codec::wordTribits(word))
        pushTribit(bits, mirrored ? (t ^ 4u) : t);
}

TEST(DemodVotes, CountsSplitVotesOfAWindow) {
    uint64_t bits[3] = {};
    const uint32_t word = codec::packWord(codec::TO, 'A', 'B', 'C');
    pushWord(bits, word, false);
    EXPECT_EQ(splitVotes(bits), 0);
    pushWord(bits, word, true);
    EXPECT_EQ(splitVotes(bits), 48);
    pushWord(bits, word, false);
    pushTribit(bits, codec::wordTribits(word)[0] ^ 7u); // window now misaligned by one symbol
    EXPECT_GT(splitVotes(bits), 0);

    std::mt19937 rng(3);
    int total = 0;
    for (int i = 0; i < 200; ++i) {
        for (int s = 0; s < 49; ++s)
            pushTribit(bits, rng() & 7u);
        total += splitVotes(bits);
    }
    EXPECT_NEAR(total / 200.0, 36.0, 1.5); // random votes split three times in four
}

// Every detector's hard decision of each frame is picked at its own column of
// the frame's hard decisions by bin (the tribit's MSB flipped on LSB), for
// groups of 64 whose columns lie close together (read at once, up to 63
// columns apart), groups of eight that do (up to 31 apart) and detectors far
// apart, on both sidebands; the scan pushes it into the history of the
// frame's timing phase wherever a range of detectors starts and ends.
TEST(DemodVotes, TheScanKeepsEveryDetectorsHardDecisions) {
    constexpr int kStep = 4;
    constexpr int kDetectors = 64 + 64 + 43;
    // A group of 64 spanning 63 columns; in the next 64, groups of eight close
    // together, one spanning 31 columns, the rest spread; then groups of eight
    // and a few detectors after the last group of 64, close and spread.
    auto lowBin = [](int k) {
        if (k < 64)
            return k;
        const int j = (k - 64) % 64;
        const int base = k < 128 ? 100 : 1000;
        return base + (j < 16 ? 2 * j + j / 8 : j < 24 ? 40 + (j - 16) * 31 / 7 : 80 + 9 * j);
    };
    std::vector<Detector> detectors;
    for (int k = 0; k < kDetectors; ++k) {
        Detector d;
        d.toneStepOf = kStep;
        d.direction = k % 3 == 1 ? -1 : 1;
        d.baseBin = d.direction > 0 ? lowBin(k) : lowBin(k) + 7 * kStep;
        detectors.push_back(d);
    }
    const int width = lowBin(kDetectors - 1) + 7 * kStep + 2;
    EnergyRing ring;
    ring.reset(kSearchDepthTicks + 2, 1, 0, width, detectors.size());
    DetectorTribits tribits;
    tribits.reset(detectors, 0);
    DetectorBank bank;
    bank.reset(detectors);
    ToneOffset offset;
    offset.configure(makeGeometry(48000, 2048), 0);
    const WordSearch search(ring, 0, offset);
    std::vector<std::array<uint64_t, 3>> expected(size_t(kDetectors) * kTicksPerSymbol);
    std::mt19937 rng(21);
    std::vector<WordCandidate> words;
    std::vector<uint8_t> hard(static_cast<size_t>(width));
    for (int64_t t = 0; t < 3 * kWordTicks; ++t) {
        std::fill_n(ring.row(t), width, packEnergy(1.0f));
        for (auto &h : hard)
            h = uint8_t(rng() & 7u);
        tribits.pick(hard.data(), ring.tribits(t));
        for (int k = 0; k < kDetectors; ++k) {
            const unsigned tribit = hard[size_t(detectors[size_t(k)].lowBin())] ^ (k % 3 == 1 ? 4u : 0u);
            ASSERT_EQ(ring.tribits(t)[k], tribit) << k;
            auto &bits = expected[size_t(k) * kTicksPerSymbol + size_t(t % kTicksPerSymbol)];
            uint64_t pushed[3] = {bits[0], bits[1], bits[2]};
            pushTribit(pushed, tribit);
            bits = {pushed[0], pushed[1], pushed[2]};
        }
        for (const auto &[begin, end] : {std::pair<size_t, size_t>{0, 3}, {3, 29}, {29, kDetectors}})
            search.advance(detectors, bank, begin, end, t, 1, words);
    }
    for (size_t k = 0; k < kDetectors; ++k)
        for (size_t phase = 0; phase < kTicksPerSymbol; ++phase) {
            uint64_t bits[3];
            bank.history(phase, k, bits);
            const auto &want = expected[k * kTicksPerSymbol + phase];
            EXPECT_EQ(bits[0], want[0]) << k << " " << phase;
            EXPECT_EQ(bits[1], want[1]) << k << " " << phase;
            EXPECT_EQ(bits[2], want[2]) << k << " " << phase;
        }
}

// One detector's word search fed frame by frame with made-up tone energies:
// each word slot is 49 symbols, every frame of a symbol holds the same
// energies. The word's tone has kTone, the seven others a fixed pattern of
// noise levels that moves from symbol to symbol; in a damaged symbol a wrong
// tone whose tribit differs in all three bits is slightly stronger than the
// word's (the hard decision is wrong, the soft metric barely leans to it).
class WordSearchTest : public ::testing::Test {
protected:
    static constexpr float kTone = 4.0f;
    static constexpr float kDamage = 4.3f;
    static constexpr int kWidth = 7 * 4 + 3; // tone bins 1, 5, …, 29 and one bin either side

    struct Slot {
        uint32_t word;            // 0: noise only
        std::vector<int> damaged; // symbols
        int symbols;              // a word's 49, or fewer of noise
        // Symbols in which a clipping product eight times the word's tone lights
        // the tone whose tribit differs from the word's in all three bits.
        std::vector<int> product = {};
        float tone = kTone; // the word's tone's energy
        // Symbols in which a lightning crash fills every tone alike, fifty
        // times the word's tone.
        std::vector<int> crashed = {};
        // Energy a strong neighbour's keying transients add in one frame of
        // each symbol (the frame transientFrame of its four): half or one and
        // a half times `transient` to the tones by turns, and half of it more
        // to the word's tone.
        float transient = 0.0f;
        int transientFrame = 0;
        // Frames of each symbol (of its kTicksPerSymbol) that a crash fills,
        // every tone alike, fifty times the word's tone.
        std::vector<int> crashedFrames = {};
    };
    static Slot sent(uint32_t word, std::vector<int> damaged = {}) {
        return {word, std::move(damaged), kWordSymbols};
    }
    static Slot noise(int symbols = kWordSymbols) { return {0, {}, symbols}; }

    WordSearchTest() {
        Detector d;
        d.baseBin = 1;
        d.toneStepOf = 4;
        detectors.push_back(d);
        offset.configure(makeGeometry(48000, 2048), 0);
        ring.reset(kSearchDepthTicks + 2, 1, 0, kWidth, detectors.size());
        tribits.reset(detectors, 0);
        bank.reset(detectors);
    }

    static std::array<float, kTones> energies(const Slot &slot, int symbolInSlot, int64_t symbol) {
        static constexpr float kNoise[kTones] = {0.2f, 0.6f, 1.0f, 1.4f, 1.8f, 0.4f, 1.2f, 0.8f};
        std::array<float, kTones> e{};
        for (int n = 0; n < kTones; ++n)
            e[size_t(n)] = kNoise[size_t(n + 3 * symbol) % kTones];
        if (slot.word != 0) {
            const int tone = codec::wordTones(slot.word)[size_t(symbolInSlot)];
            e[size_t(tone)] = slot.tone;
            if (std::find(slot.damaged.begin(), slot.damaged.end(), symbolInSlot) != slot.damaged.end())
                e[codec::toneForTribit(codec::tribitForTone(tone) ^ 7)] = kDamage;
            if (std::find(slot.product.begin(), slot.product.end(), symbolInSlot) != slot.product.end())
                e[codec::toneForTribit(codec::tribitForTone(tone) ^ 7)] = 8 * slot.tone;
            if (std::find(slot.crashed.begin(), slot.crashed.end(), symbolInSlot) != slot.crashed.end())
                std::fill(e.begin(), e.end(), 50 * slot.tone);
        }
        return e;
    }

    // The hard decision and vote of a slot's own window, as the scan sees it.
    static codec::WordDecision hardVote(const Slot &slot) {
        uint8_t tribits[kWordSymbols];
        for (int s = 0; s < kWordSymbols; ++s) {
            const auto e = energies(slot, s, s);
            tribits[s] = codec::tribitForTone(int(std::max_element(e.begin(), e.end()) - e.begin()));
        }
        return codec::decideHard(tribits);
    }

    // The soft decision of a slot's own window (the default tone type).
    static codec::WordDecision softDecision(const Slot &slot) {
        float e[kWordSymbols * kTones];
        for (int s = 0; s < kWordSymbols; ++s) {
            const auto symbol = energies(slot, s, s);
            std::copy(symbol.begin(), symbol.end(), e + s * kTones);
        }
        return decideWindow(0, e);
    }

    // The words reported, as (word, slot its first symbol lies in).
    std::vector<std::pair<uint32_t, int64_t>> run(const std::vector<Slot> &slots, bool fullScale = false) {
        std::vector<std::pair<size_t, int>> symbols; // slot and symbol in it
        for (size_t k = 0; k < slots.size(); ++k)
            for (int n = 0; n < slots[k].symbols; ++n)
                symbols.emplace_back(k, n);
        bank.reset(detectors);
        const WordSearch search(ring, 0, offset);
        std::vector<WordCandidate> out;
        const int64_t ticks = int64_t(symbols.size()) * kTicksPerSymbol;
        for (int64_t t = 0; t < ticks; ++t) {
            const int64_t symbol = t / kTicksPerSymbol;
            const auto [slot, n] = symbols[size_t(symbol)];
            auto e = energies(slots[slot], n, symbol);
            if (t % kTicksPerSymbol == slots[slot].transientFrame && slots[slot].transient > 0.0f) {
                for (int k = 0; k < kTones; ++k)
                    e[size_t(k)] +=
                        (k + symbol) % 2 == 0 ? 0.5f * slots[slot].transient : 1.5f * slots[slot].transient;
                if (slots[slot].word != 0)
                    e[size_t(codec::wordTones(slots[slot].word)[size_t(n)])] += 0.5f * slots[slot].transient;
            }
            const std::vector<int> &crashedFrames = slots[slot].crashedFrames;
            if (std::find(crashedFrames.begin(), crashedFrames.end(), int(t % kTicksPerSymbol)) !=
                crashedFrames.end())
                std::fill(e.begin(), e.end(), 50 * slots[slot].tone);
            uint16_t *row = ring.row(t);
            std::fill(row, row + kWidth, packEnergy(0.5f));
            for (int n = 0; n < kTones; ++n)
                row[1 + 4 * n] = packEnergy(e[size_t(n)]);
            ring.setAtRails(t, fullScale);
            uint8_t hard[kWidth];
            hardDecisions(row, kWidth, 4, hard);
            tribits.pick(hard, ring.tribits(t));
            search.advance(detectors, bank, 0, 1, t, 1, out);
        }
        reported = out;
        std::vector<std::pair<uint32_t, int64_t>> words;
        for (const auto &c : out)
            words.emplace_back(
                c.decision.word,
                symbols[size_t((c.firstTick() + kTicksPerSymbol / 2) / kTicksPerSymbol)].first);
        return words;
    }

    std::vector<Detector> detectors;
    std::vector<WordCandidate> reported; // by the last run
    ToneOffset offset;
    EnergyRing ring;
    DetectorTribits tribits;
    DetectorBank bank;
    const uint32_t to = codec::packWord(codec::TO, 'A', 'B', 'C');
    const uint32_t tis = codec::packWord(codec::TIS, 'X', 'Y', 'Z');
    const uint32_t cmd = codec::packWord(codec::CMD, 'A', 'B', 'C');
};

// Words whose votes split a few times more than a window must to be decided,
// and whose hard vote has four errors in a half, decode by their soft
// metrics: two such windows one word apart are decided, and the call is found.
TEST_F(WordSearchTest, PairsOfWindowsSplittingFewVotesAreDecided) {
    const std::vector<int> damage = {6, 7, 10, 12, 19, 21, 30, 36, 38, 42};
    const Slot first = sent(to, damage);
    ASSERT_FALSE(hardVote(first).ok);
    ASSERT_EQ(hardVote(first).nonUnanimous, 26);
    const std::vector<std::pair<uint32_t, int64_t>> expected = {{to, 2}, {to, 3}, {tis, 4}};
    EXPECT_EQ(run({noise(), noise(), first, sent(to, damage), sent(tis, damage), noise(), noise()}),
              expected);
}

// A strict word whose follower is lost is reported with the word after it.
TEST_F(WordSearchTest, AHeldWordWaitsOneMoreWordForItsFollower) {
    const std::vector<std::pair<uint32_t, int64_t>> expected = {{to, 2}, {tis, 4}};
    EXPECT_EQ(run({noise(), noise(), sent(to), noise(), sent(tis), noise(), noise()}), expected);
}

// While it waits, a word on another grid whose follower decodes replaces it
// (the held word was off the call's grid, or not a word at all).
TEST_F(WordSearchTest, AWaitingHeldWordGivesWayToANewCall) {
    const std::vector<std::pair<uint32_t, int64_t>> expected = {{tis, 4}, {tis, 5}};
    EXPECT_EQ(run({noise(), noise(), sent(to), noise(25), sent(tis), sent(tis), noise(), noise()}), expected);
}

// Locked, a word that repeats the one before it is taken on a tone fit above
// noise's: here the soft decision had to overrule four bits in each half
// (all three copies of bits 0 to 7 leaning the wrong way), more than the
// relaxed rules allow a word of its own.
TEST_F(WordSearchTest, ALockedDetectorTakesARepeatedWordOnItsFitAlone) {
    const Slot damaged = sent(to, {0, 1, 2, 16, 17, 18, 32, 33, 34, 35});
    const codec::WordDecision d = softDecision(damaged);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.word, to);
    ASSERT_EQ(d.corrections[0] + d.corrections[1], 8);
    const std::vector<std::pair<uint32_t, int64_t>> expected = {{to, 2}, {to, 3}, {to, 4}, {to, 5}};
    EXPECT_EQ(run({noise(), noise(), sent(to), sent(to), damaged, sent(to), noise(), noise()}), expected);
}

// Locked, a repeat decoded without a correction is taken whatever its tone
// fit: a lightning crash that fills every tone in two symbols pulls the
// word's mean fit below a repeat's, but no window of noise decodes cleanly
// to the word the lock just read. Off a lock (the word before a held one)
// the fit still decides.
TEST_F(WordSearchTest, ALockedDetectorTakesACleanRepeatWhateverItsFit) {
    Slot crashed = sent(to);
    crashed.crashed = {20, 21};
    WordCandidate c;
    c.decision = softDecision(crashed);
    ASSERT_TRUE(c.decision.ok);
    ASSERT_EQ(c.decision.word, to);
    ASSERT_EQ(c.decision.maxCorrections(), 0);
    using Words = std::vector<std::pair<uint32_t, int64_t>>;
    EXPECT_EQ(run({noise(), noise(), sent(to), sent(to), crashed, sent(to), noise(), noise()}),
              (Words{{to, 2}, {to, 3}, {to, 4}, {to, 5}}));
    EXPECT_EQ(run({noise(), noise(), crashed, sent(to), sent(tis), noise(), noise()}),
              (Words{{to, 3}, {tis, 4}}));
}

// Locked, each word is read from the window of the frames around the one due
// that fits the word's tones best: a strong neighbour's keying transients,
// falling on one frame of every symbol, add about as much to the word's tone
// as to the others there, so that window's score is even a little higher, but
// its fit is far lower (and a call so read beside a strong one is taken for its
// leakage). Whichever frame they fall on, the word is read from clean ones.
TEST_F(WordSearchTest, ALockReadsTheWordFromTheFramesThatFitItBest) {
    constexpr float kStrong = 40.0f;
    for (int frame = 0; frame < kTicksPerSymbol; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<Slot> slots = {noise(),  noise(),  sent(to), sent(to),
                                   sent(to), sent(to), noise(),  noise()};
        for (size_t k = 2; k < 6; ++k) {
            slots[k].tone = kStrong;
            if (k >= 4) {
                slots[k].transient = kStrong / 4;
                slots[k].transientFrame = frame;
            }
        }
        using Words = std::vector<std::pair<uint32_t, int64_t>>;
        ASSERT_EQ(run(slots), (Words{{to, 2}, {to, 3}, {to, 4}, {to, 5}}));
        for (const WordCandidate &c : reported)
            EXPECT_GT(toneFit(c), kStrong / 2) << "word ending at frame " << c.endTick;
    }
}

// The word before a held one is reported when it repeats it, on the same
// terms (here it needed eight corrections), and so is the word before that
// one when it repeats it in turn (a scanning call's first words); a word
// there that does not is not.
TEST_F(WordSearchTest, TheWordsBeforeAHeldOneMayRepeatIt) {
    const std::vector<int> damage = {0, 1, 2, 16, 17, 18, 32, 33, 34, 35};
    using Words = std::vector<std::pair<uint32_t, int64_t>>;
    EXPECT_EQ(run({noise(), noise(), sent(to, damage), sent(to), sent(tis), noise(), noise()}),
              (Words{{to, 2}, {to, 3}, {tis, 4}}));
    EXPECT_EQ(
        run({noise(), noise(), sent(to, damage), sent(to, damage), sent(to), sent(tis), noise(), noise()}),
        (Words{{to, 2}, {to, 3}, {to, 4}, {tis, 5}}));
    EXPECT_EQ(
        run({noise(), noise(), sent(tis, damage), sent(to, damage), sent(to), sent(tis), noise(), noise()}),
        (Words{{to, 3}, {to, 4}, {tis, 5}}));
}

// A later window of the held word that scores higher moves the grid by a
// frame or two (here keying transients brighten one frame of each symbol);
// the word found before the held one on the old grid is still reported when
// the moved grid reads none there (its symbols readable in their first frame
// only).
TEST_F(WordSearchTest, AHeldWordMovedByAFrameKeepsTheWordBeforeIt) {
    using Words = std::vector<std::pair<uint32_t, int64_t>>;
    Slot before = sent(to, {0, 1, 2, 16, 17, 18, 32, 33, 34, 35});
    before.crashedFrames = {1, 2, 3};
    Slot held = sent(to);
    held.transient = kTone / 8;
    held.transientFrame = 2;
    EXPECT_EQ(run({noise(), noise(), before, held, sent(tis), noise(), noise()}),
              (Words{{to, 2}, {to, 3}, {tis, 4}}));
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[1].endTick - reported[0].endTick, kWordTicks + 2);
}

// A held word's follower that repeats it is taken on a repeat's tone fit
// (kRepeatFit), below the relaxed rules' own: a weak scanning call acquires
// at its first pair of words. A weak follower that is another word, a repeat
// fitting no better than noise, or one decided beyond the relaxed rules'
// reach (a repeating interferer's wrong word) is not: the word after it
// follows.
TEST_F(WordSearchTest, AHeldWordsFollowerThatRepeatsItNeedsARepeatsFitOnly) {
    using Words = std::vector<std::pair<uint32_t, int64_t>>;
    const auto weak = [](uint32_t word, float tone) { return Slot{word, {}, kWordSymbols, {}, tone}; };
    const struct {
        const char *what;
        Slot follower;
        Words expected;
    } cases[] = {
        {"a repeat fitting between the two limits", weak(to, 1.9f), {{to, 2}, {to, 3}, {tis, 4}}},
        {"another word fitting as well", weak(tis, 1.9f), {{to, 2}, {tis, 4}}},
        {"a repeat fitting as noise does", weak(to, 1.75f), {{to, 2}, {tis, 4}}},
        {"a repeat overruling more than the relaxed rules allow",
         sent(to, {0, 1, 2, 16, 17, 18, 32, 33, 34, 35}),
         {{to, 2}, {tis, 4}}},
    };
    for (const auto &t : cases)
        EXPECT_EQ(run({noise(), noise(), sent(to), t.follower, sent(tis), noise(), noise()}), t.expected)
            << t.what;
}

// A held word its follower contradicts (both TO words, the held one needing
// corrections and fitting its tones worse) is a wrong codeword read from the
// call's word: the follower is reported and the lock goes on, the held word
// is not. Held clean, or fitting better than its follower, it is.
TEST_F(WordSearchTest, AHeldWordItsFollowerContradictsIsAWrongCodeword) {
    using Words = std::vector<std::pair<uint32_t, int64_t>>;
    const uint32_t other = codec::packWord(codec::TO, 'A', 'B', 'D');
    const std::vector<int> damage = {0, 1, 16, 17, 32, 33};
    const Slot wrong{other, damage, kWordSymbols, {}, 0.8f * kTone};
    ASSERT_EQ(softDecision(wrong).word, other);
    ASSERT_GE(softDecision(wrong).maxCorrections(), kContradictingCorrections);
    const struct {
        const char *what;
        Slot held;
        Words expected;
    } cases[] = {
        {"needing corrections, fitting worse", wrong, {{to, 3}, {tis, 4}}},
        {"clean", {other, {}, kWordSymbols, {}, 0.8f * kTone}, {{other, 2}, {to, 3}, {tis, 4}}},
        {"fitting better", {other, damage, kWordSymbols, {}, 1.25f * kTone}, {{other, 2}, {to, 3}, {tis, 4}}},
    };
    for (const auto &t : cases)
        EXPECT_EQ(run({noise(), noise(), t.held, sent(to), sent(tis), noise(), noise()}), t.expected)
            << t.what;
}

// A strict word the hard vote missed (four errors in a half, few split votes),
// followed by a word that decodes only under the relaxed rules (a command),
// acquires when that second word is decided.
TEST_F(WordSearchTest, ARelaxedWordAfterAStrictOneTheHardVoteMissedAcquires) {
    const Slot first = sent(to, {14, 23, 24, 31, 40, 48});
    ASSERT_FALSE(hardVote(first).ok);
    ASSERT_LE(hardVote(first).nonUnanimous, 25);
    ASSERT_TRUE(hardVote(sent(cmd)).ok);
    const std::vector<std::pair<uint32_t, int64_t>> expected = {{to, 2}, {cmd, 3}};
    EXPECT_EQ(run({noise(), noise(), first, sent(cmd), noise(), noise()}), expected);
}

// While the converter is at full scale, a harmonic of a clipped call eight
// times a weak word's tone lights a wrong tone in a few of its symbols (as
// in the benchmark's clipped scenes); by their weight alone they would choose
// the codeword. Capped, each weighs as one error among the word's own
// symbols, and the call is read as sent. A recording below full scale has
// no such products: there a strong symbol keeps its weight.
TEST_F(WordSearchTest, AClippingProductsFewSymbolsWeighAsErrorsAtFullScale) {
    const Slot hit = {to, {}, kWordSymbols, {3, 11, 16, 21, 30, 40, 45}, 2 * kTone};
    ASSERT_NE(softDecision(hit).word, to);
    using Words = std::vector<std::pair<uint32_t, int64_t>>;
    const std::vector<Slot> call = {noise(), noise(), hit, hit, hit, sent(tis), noise(), noise()};
    EXPECT_EQ(run(call, true), (Words{{to, 2}, {to, 3}, {to, 4}, {tis, 5}}));
    EXPECT_EQ(run(call, false), (Words{}));
}

// The cap weighs a product's symbol as about two typical ones in each tone
// type's own metric: with the energy metric ("Maximum") a product at three
// times a word's tone energy in 7 of its symbols chooses the codeword unless
// capped at twice the typical energy, which the amplitude metrics' cap (four
// times) leaves it above. (The amplitude metric's own case:
// AClippingProductsFewSymbolsWeighAsErrorsAtFullScale.)
TEST_F(WordSearchTest, TheEnergyMetricsCapOutvotesAProductsFewSymbols) {
    const std::vector<int> where = {3, 11, 16, 21, 30, 40, 45};
    const auto window = [&] {
        std::vector<float> e(kWordSymbols * kTones);
        for (int s = 0; s < kWordSymbols; ++s) {
            const auto symbol = energies(sent(to), s, s);
            std::copy(symbol.begin(), symbol.end(), e.begin() + s * kTones);
            if (std::find(where.begin(), where.end(), s) != where.end()) {
                const int tone = codec::wordTones(to)[size_t(s)];
                e[size_t(s * kTones + codec::toneForTribit(codec::tribitForTone(tone) ^ 7))] = 3 * kTone;
            }
        }
        return e;
    };
    constexpr int64_t kMaximum = 2;
    auto plain = window();
    EXPECT_NE(decideWindow(kMaximum, plain.data()).word, to);
    auto atFullScale = window();
    EXPECT_EQ(decideWindow(kMaximum, atFullScale.data(), nullptr, true).word, to);
    auto amplitudeCap = window();
    capProductSymbols(amplitudeCap.data(), kAmplitudeProductCap);
    EXPECT_NE(decideWindow(kMaximum, amplitudeCap.data()).word, to);
}

class CollisionTest : public ::testing::Test {
protected:
    CollisionTest() {
        // 0, 1: USB one bin apart; 2: USB 500 Hz away; 3: LSB on the bins of 0; 4: far away.
        addDetectors({{100, 1}, {101, 1}, {108, 1}, {128, -1}, {400, 1}});
    }
    // Adds detectors at these tone-0 bins and sidebands, each on a channel
    // of its own; returns the index of the first.
    int32_t addDetectors(std::initializer_list<std::pair<int, int>> at) {
        const int32_t first = int32_t(detectors.size());
        for (auto [base, dir] : at) {
            Detector d;
            d.baseBin = base;
            d.direction = dir;
            d.channel = int64_t(detectors.size());
            detectors.push_back(d);
        }
        return first;
    }
    WordCandidate word(int32_t detector, uint32_t w, float score, int split = 0, int64_t end = 1000,
                       float fit = 0) {
        WordCandidate c;
        c.detector = detector;
        c.endTick = end;
        c.decidedTick = end + 1;
        c.decision.word = w;
        c.decision.nonUnanimous = split;
        c.score = score;
        c.contrast = fit;
        return c;
    }
    // A word read while the converter is at full scale, fitting its tones well.
    WordCandidate clipped(int32_t detector, uint32_t w, float score, int64_t end, bool atFullScale = true) {
        WordCandidate c = word(detector, w, score, 0, end, 20.0f);
        c.atFullScale = atFullScale;
        return c;
    }
    // Through a parallelFor that runs its tasks last first: what the filter
    // decides must not depend on their order (the tests that call add
    // themselves run them on this thread).
    std::vector<int32_t> settle(std::vector<WordCandidate> words) {
        const ParallelFor lastFirst = [](size_t n, const std::function<void(size_t)> &fn) {
            for (size_t i = n; i-- > 0;)
                fn(i);
        };
        std::vector<WordCandidate> out;
        filter.add(std::move(words), 10000, true, detectors, out, lastFirst);
        std::vector<int32_t> kept;
        for (const auto &c : out)
            kept.push_back(c.detector);
        return kept;
    }
    // Adds words ending at frame `end` and returns the detectors of those
    // kept once they settle, a word period later (mid-block, on this thread).
    std::vector<int32_t> settleAWordLater(std::vector<WordCandidate> words, int64_t end) {
        std::vector<WordCandidate> out;
        filter.add(std::move(words), end + 1 + kWordTicks, false, detectors, out);
        std::vector<int32_t> kept;
        for (const auto &c : out)
            kept.push_back(c.detector);
        return kept;
    }
    std::vector<Detector> detectors;
    CollisionFilter filter;
};

TEST_F(CollisionTest, KeepsTheBestCopyOfAWord) {
    EXPECT_EQ(settle({word(1, 0x506143, 0.4f), word(0, 0x506143, 1.0f)}), std::vector<int32_t>{0});
}

TEST_F(CollisionTest, DropsAClearlyWorseWordOnOverlappingTones) {
    EXPECT_EQ(settle({word(2, 0x123456, 0.7f), word(0, 0x506143, 1.0f)}), std::vector<int32_t>{0});
}

TEST_F(CollisionTest, KeepsTwoRealCallsOnNearbyChannels) {
    EXPECT_EQ(settle({word(2, 0x123456, 0.95f), word(0, 0x506143, 1.0f)}), (std::vector<int32_t>{0, 2}));
}

TEST_F(CollisionTest, MirroredSidebandLosesOnSplitVotes) {
    EXPECT_EQ(settle({word(3, 0x506143, 1.0f, 48), word(0, 0x506143 ^ 1, 1.0f, 2)}), std::vector<int32_t>{0});
}

// The other sideband's detectors read a word in reverse a few frames off it,
// on its symbols: far more votes split and a much worse fit lose; a second
// real call sharing the bins (fitting as well, splitting as few votes, or
// sent on symbols or words of its own timing) stays.
TEST_F(CollisionTest, WordReadInReverseAFewFramesOffLoses) {
    struct Case {
        int split;
        float fit;
        int64_t end; // the stronger word ends at frame 1000
        std::vector<int32_t> kept;
    };
    for (const Case &t :
         {Case{25, 5.0f, 1007, {0}}, Case{15, 5.0f, 1007, {0, 3}}, Case{25, 11.0f, 1007, {0, 3}},
          Case{25, 5.0f, 1188, {0}}, Case{25, 5.0f, 1012, {0}}, Case{25, 5.0f, 1016, {0, 3}},
          Case{25, 5.0f, 1010, {0, 3}}, Case{25, 5.0f, 1026, {0, 3}}, Case{25, 5.0f, 929, {3, 0}}}) {
        SCOPED_TRACE(std::to_string(t.split) + " " + std::to_string(t.fit) + " " + std::to_string(t.end));
        filter.reset();
        EXPECT_EQ(
            settle({word(3, 0x3DE2C5, 1.0f, t.split, t.end, t.fit), word(0, 0x506143, 3.0f, 0, 1000, 20.0f)}),
            t.kept);
    }
}

// A +40 dB word's leakage reads as a weak word on a detector up to two tone
// steps clear of it; a word that fits well there, or one beside a word not
// that much stronger, or farther away, stays.
TEST_F(CollisionTest, WeakWordNearAFarStrongerWordIsItsLeakage) {
    const int32_t near = addDetectors({{133, 1}}); // bins 133-161: five bins above detector 0's
    struct Case {
        int32_t detector;
        float fit;
        float strongFit;
        std::vector<int32_t> kept;
    };
    for (const Case &t : {Case{near, 4.5f, 5000.0f, {0}}, Case{near, 4.5f, 400.0f, {0, near}},
                          Case{near, 7.0f, 5000.0f, {0, near}}, Case{4, 4.5f, 5000.0f, {0, 4}}}) {
        SCOPED_TRACE(std::to_string(t.detector) + " " + std::to_string(t.fit) + " " +
                     std::to_string(t.strongFit));
        filter.reset();
        EXPECT_EQ(settle({word(t.detector, 0x3DE2C5, 1.0f, 20, 1100, t.fit),
                          word(0, 0x506143, 900.0f, 0, 1000, t.strongFit)}),
                  t.kept);
    }
}

TEST_F(CollisionTest, DistantOrLaterWordsDoNotCollide) {
    EXPECT_EQ(settle({word(4, 0x506143, 0.1f), word(0, 0x506143, 1.0f), word(1, 0x506143, 0.2f, 0, 1196)}),
              (std::vector<int32_t>{0, 4, 1}));
}

TEST_F(CollisionTest, OneTransmitterSendsOneWordAtATime) {
    // Detector 1 locked 15 symbols off the word grid of detector 0's transmission.
    EXPECT_EQ(settle({word(1, 0x111111, 0.5f, 24, 1000), word(0, 0x506143, 1.0f, 0, 1060)}),
              std::vector<int32_t>{0});
    // One transmission, two detectors a bin apart, different words at once: one
    // of them decoded a weak word wrongly.
    EXPECT_EQ(settle({word(1, 0x111111, 0.95f, 20, 2000), word(0, 0x506143, 1.0f, 18, 2000)}),
              std::vector<int32_t>{0});
    // Consecutive words of one transmission do not overlap.
    EXPECT_EQ(settle({word(1, 0x222222, 0.5f, 0, 3000), word(0, 0x506143, 1.0f, 0, 3196)}),
              (std::vector<int32_t>{1, 0}));
}

// A strong call's splatter decodes its word again far from its channel, at
// the same time and fitting its tones far worse (here with a wrong preamble):
// the copy goes, whichever order the two come in. Two calls sending the same
// characters at once and fitting alike both stay.
TEST_F(CollisionTest, CopiesAcrossTheBandFittingFarWorseAreDropped) {
    const uint32_t call = 0x506143;
    const uint32_t otherPreamble = call ^ (uint32_t(3) << 21);
    EXPECT_EQ(settle({word(4, otherPreamble, 9.0f, 20, 1000, 5.0f), word(0, call, 1.0f, 0, 1002, 80.0f)}),
              std::vector<int32_t>{0});
    EXPECT_EQ(settle({word(0, call, 9.0f, 0, 2000, 80.0f), word(4, call, 1.0f, 20, 2001, 5.0f)}),
              std::vector<int32_t>{0});
    EXPECT_EQ(settle({word(4, call, 9.0f, 10, 3000, 10.0f), word(0, call, 1.0f, 0, 3000, 30.0f)}),
              (std::vector<int32_t>{0, 4}));
    // Different characters, or not at the same time: no copy.
    EXPECT_EQ(settle({word(4, call ^ 1, 9.0f, 20, 4000, 5.0f), word(0, call, 1.0f, 0, 4000, 80.0f)}),
              (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(settle({word(4, call, 9.0f, 20, 5100, 5.0f), word(0, call, 1.0f, 0, 5000, 80.0f)}),
              (std::vector<int32_t>{0, 4}));
}

// A carrier clipped at bin 192 mirrors a call at bin 156 (USB) to 228 and
// -540 (LSB) and copies it weakly to -612 (USB), all at once while at full
// scale. The call is kept where it is strongest as a call: its second image
// outweighs the image's (a weak copy), also when its image fits better, and
// when the second image is reported late (a held word) the words before on
// the same two channels decide.
TEST_F(CollisionTest, AClippedCarriersImageIsToldFromTheCall) {
    const int32_t call = addDetectors({{156, 1}, {228, -1}, {-540, -1}, {-612, 1}});
    const int32_t image = call + 1;
    const int32_t secondImage = call + 2;
    const int32_t copy = call + 3;
    const uint32_t w = 0x506143;
    struct Case {
        const char *what;
        float imageScore;
        bool secondImageInView; // else reported after the word settled
        bool wordBefore;        // one word period earlier on the same channels
        int32_t kept;
    };
    const Case cases[] = {
        {"the image weaker", 8.0f, true, false, call},
        {"the image stronger, the call's second image in view", 12.0f, true, false, call},
        {"the image stronger, nothing else in view", 12.0f, false, false, image},
        {"the image stronger, the second image late, a word before", 12.0f, false, true, call},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        filter.reset();
        const int64_t end = 10000;
        if (t.wordBefore) {
            settle({clipped(call, w, 10.0f, end - kWordTicks), clipped(image, w, 9.0f, end - kWordTicks),
                    clipped(copy, w, 2.0f, end - kWordTicks)});
            settle({clipped(secondImage, w, 8.0f, end - kWordTicks)}); // held until its follower came
        }
        std::vector<WordCandidate> words = {
            clipped(call, w, 10.0f, end), clipped(image, w, t.imageScore, end), clipped(copy, w, 2.0f, end)};
        if (t.secondImageInView)
            words.push_back(clipped(secondImage, w, 8.0f, end));
        std::vector<WordCandidate> out;
        filter.add(std::move(words), end + 1 + kWordTicks, false, detectors, out);
        std::vector<int32_t> kept;
        for (const WordCandidate &c : out)
            if (c.endTick == end && c.detector != secondImage && c.detector != copy)
                kept.push_back(c.detector);
        EXPECT_EQ(kept, std::vector<int32_t>{t.kept});
    }
}

// The same carrier; a call at -540 (LSB) sent the words before, with its
// image at 156 and its second image at 924 (USB). A new call comes up at
// 156: its word reads at once at 156, at its image 228 and its second image
// -540. The history of 156 and -540 makes 156 the image there, its own word's
// powers make 228 its image, and on one sideband 228 outweighs -540: every
// reading is some other's image, and the strongest of them is kept. Where
// the verdicts agree (the reading at -540 stronger than 228's) the top of
// their order stays, whatever the powers.
TEST_F(CollisionTest, ClippingImagesInACircleKeepTheStrongest) {
    const int32_t call = addDetectors({{156, 1}, {228, -1}, {-540, -1}, {924, 1}});
    const int32_t image = call + 1;
    const int32_t earlier = call + 2;
    const int32_t earlierSecond = call + 3;
    struct Case {
        const char *what;
        float earlierScore; // the new word's reading at -540
        int32_t kept;
    };
    const Case cases[] = {
        {"the verdicts in a circle", 6.0f, call},
        {"the verdicts in one order", 8.0f, earlier},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        filter.reset();
        const int64_t end = 10000;
        for (const int64_t before : {end - 2 * kWordTicks, end - kWordTicks})
            settle({clipped(earlier, 0x3DE2C5, 10.0f, before), clipped(call, 0x3DE2C5, 5.0f, before),
                    clipped(earlierSecond, 0x3DE2C5, 5.0f, before), clipped(image, 0x3DE2C5, 1.0f, before)});
        EXPECT_EQ(settleAWordLater({clipped(call, 0x506143, 10.0f, end), clipped(image, 0x506143, 7.0f, end),
                                    clipped(earlier, 0x506143, t.earlierScore, end)},
                                   end),
                  std::vector<int32_t>{t.kept});
    }
}

// The same carrier; three words of another transmission on the call's
// channel 156 and its mirror 228, off the word grid of the words judged.
// An answer on the call's channel whose first word reads its image stronger
// is told by that history; a new call at 156 where the words before were
// the images of a call at 228 is told, from its second word on, by its own
// transmission's words, however much the other call's outweighed them.
TEST_F(CollisionTest, ANewCallWhereAnothersImagesLayIsToldByItsOwnWords) {
    const int32_t call = addDetectors({{156, 1}, {228, -1}});
    const int32_t mirror = call + 1;
    struct Case {
        const char *what;
        float before[2];             // the other transmission's scores at 156 and 228
        std::vector<float> wordsNow; // the scores at 156 of the words judged (228: 5)
        int32_t kept;                // at the last of them
    };
    const Case cases[] = {
        {"an answer's first word", {10.0f, 6.0f}, {4.0f}, call},
        {"a new call's second word", {6.0f, 10.0f}, {8.0f, 8.0f}, call},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        filter.reset();
        const int64_t end = 10000;
        const int64_t first = end - int64_t(t.wordsNow.size() - 1) * kWordTicks;
        for (int64_t k = 3; k >= 1; --k) {
            const int64_t before = first - 60 - k * kWordTicks;
            settle({clipped(call, 0x3DE2C5, t.before[0], before),
                    clipped(mirror, 0x3DE2C5, t.before[1], before)});
        }
        for (size_t n = 0; n + 1 < t.wordsNow.size(); ++n) {
            const int64_t at = first + int64_t(n) * kWordTicks;
            settle({clipped(call, 0x506143, t.wordsNow[n], at), clipped(mirror, 0x506143, 5.0f, at)});
        }
        EXPECT_EQ(
            settleAWordLater(
                {clipped(call, 0x111111, t.wordsNow.back(), end), clipped(mirror, 0x111111, 5.0f, end)}, end),
            std::vector<int32_t>{t.kept});
    }
}

// A clipped carrier's copy of a call on the call's own sideband (at b ± 4k,
// at about a seventh of its amplitude) may lie in bins the clipping lifts
// less, and read a higher score than the call while weaker: it goes, in
// whichever order the scores put the two, and the call stays. Off full
// scale the same word on two channels at once is two stations' and stays.
TEST_F(CollisionTest, AClippedCarriersCopyOnTheCallsSidebandGoesThoughOfHigherScore) {
    const int32_t call = addDetectors({{156, 1}, {-612, 1}});
    const int32_t copy = call + 1;
    struct Case {
        const char *what;
        float copyScore;
        float copyNoise; // the level of the noise around its tones, the call's being 1
        bool atFullScale;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {"the copy of lower score", 2.0f, 1.0f, true, {call}},
        {"the copy of higher score, in quieter bins", 12.0f, 0.25f, true, {call}},
        {"off full scale", 12.0f, 0.25f, false, {call, copy}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        filter.reset();
        WordCandidate c = word(call, 0x506143, 10.0f, 0, 1000, 20.0f);
        WordCandidate d = word(copy, 0x506143, t.copyScore, 0, 1000, 20.0f);
        d.noiseLevel = t.copyNoise;
        c.atFullScale = d.atFullScale = t.atFullScale;
        EXPECT_EQ(settle({c, d}), t.kept);
    }
}

// The same carrier; now and then a weak call's word is not read at all (a
// crash or a product of another call on some of its symbols) while its
// image decodes whole, alone at its time. Where the words before on the
// same two channels showed the call on the other one, the lone word is an
// image and goes. A word at the stronger of the two, a lone word off full
// scale, one on a channel never paired, and one while the call there is
// heard sending another word (a new call where its images lay) stay.
TEST_F(CollisionTest, AClippedCarriersImageAloneGoesWhereTheCallWasBefore) {
    const int32_t call = addDetectors({{156, 1}, {228, -1}, {-540, -1}, {700, 1}});
    const int32_t image = call + 1;
    const int32_t secondImage = call + 2;
    const int32_t elsewhere = call + 3;
    const uint32_t before = 0x506143;
    const uint32_t w = 0x4ca743;
    struct Case {
        const char *what;
        float callBefore;  // score of the word before at the call's channel
        float imageBefore; // and at its mirror
        bool secondImage;  // the call's second image read then too
        int32_t alone;     // where the word is read alone
        bool atFullScale;
        bool kept;
        int64_t callSends = -1; // frames after the alone word's end another word at the call's channel ends
    };
    const Case cases[] = {
        {"the image alone, the call stronger before", 15.0f, 14.0f, false, image, true, false},
        {"the image alone, fitting better before beside the second image", 13.0f, 14.0f, true, image, true,
         false},
        {"the call alone", 15.0f, 14.0f, true, call, true, true},
        {"the image alone off full scale", 15.0f, 14.0f, true, image, false, true},
        {"alone where the pair before showed the call", 12.0f, 18.0f, false, image, true, true},
        {"a word alone on a channel never paired", 15.0f, 14.0f, true, elsewhere, true, true},
        {"the call there sending another word meanwhile", 15.0f, 14.0f, false, image, true, true, 60},
        {"the call there sending another word later", 15.0f, 14.0f, false, image, true, false, kWordTicks},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        filter.reset();
        const int64_t end = 10000;
        std::vector<WordCandidate> words = {clipped(call, before, t.callBefore, end - kWordTicks),
                                            clipped(image, before, t.imageBefore, end - kWordTicks),
                                            clipped(t.alone, w, 15.0f, end, t.atFullScale)};
        if (t.secondImage)
            words.push_back(clipped(secondImage, before, 8.0f, end - kWordTicks));
        if (t.callSends >= 0)
            words.push_back(clipped(call, 0x4c1d43, 15.0f, end + t.callSends));
        // (once every reading of the alone word can have been reported)
        std::vector<WordCandidate> out;
        filter.add(std::move(words), end + 1 + 3 * kWordTicks, false, detectors, out);
        const bool kept = std::any_of(out.begin(), out.end(), [&](const WordCandidate &c) {
            return c.endTick == end && c.detector == t.alone;
        });
        EXPECT_EQ(kept, t.kept);
    }
}

// A weak call's held word whose follower was lost is reported with the word
// after that, two word periods after its end, when its image (held with its
// follower) settles: a word alone at full scale waits until every reading of
// it can have been reported, and is then judged against the call's.
TEST_F(CollisionTest, AWordAloneAtFullScaleWaitsForItsLateCall) {
    const int32_t call = addDetectors({{156, 1}, {228, -1}});
    const int32_t image = call + 1;
    const uint32_t w = 0x4ca743;
    const int64_t end = 10000;
    struct Case {
        const char *what;
        bool atFullScale;
        std::vector<int32_t> first; // reported one word period after the image's word
        std::vector<int32_t> late;  // and once the call's word came
    };
    const Case cases[] = {
        {"at full scale", true, {}, {call}},
        {"off full scale, nothing waits", false, {image}, {call}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        filter.reset();
        WordCandidate imageWord = word(image, w, 9.0f, 0, end, 20.0f);
        WordCandidate callWord = word(call, w, 15.0f, 0, end + 1, 20.0f);
        imageWord.atFullScale = callWord.atFullScale = t.atFullScale;
        imageWord.decidedTick = end + kWordTicks + 1;
        callWord.decidedTick = end + 2 * kWordTicks + 3;
        const auto detectorsOf = [](const std::vector<WordCandidate> &out) {
            std::vector<int32_t> ds;
            for (const WordCandidate &c : out)
                ds.push_back(c.detector);
            return ds;
        };
        std::vector<WordCandidate> out;
        filter.add({imageWord}, imageWord.decidedTick + kWordTicks, false, detectors, out);
        EXPECT_EQ(detectorsOf(out), t.first);
        out.clear();
        filter.add({callWord}, callWord.decidedTick + kWordTicks, false, detectors, out);
        EXPECT_EQ(detectorsOf(out), t.late);
    }
}

// A scanning call's repeated word holds the same three copies of each bit
// one copy (a third of a word) off its grid: a clipping converter's products
// may decode it there too, on a channel far away.
TEST_F(CollisionTest, ARepeatedWordReadACopyOffItsGridIsACopy) {
    const uint32_t call = 0x506143;
    int64_t end = 4000;
    for (const int64_t off : {65, 66, -65, 131, -130}) {
        end += 1000; // out of the earlier ones' view
        EXPECT_EQ(settle({word(4, call, 9.0f, 20, end + off, 5.0f), word(0, call, 1.0f, 0, end, 80.0f)}),
                  std::vector<int32_t>{0})
            << off;
    }
}

// A strong call's tones in some bins of a detector 500 Hz away read as a
// word off its word grid: far worse fitting while the strong word is sent, it
// goes; a real call there fits comparably and stays.
TEST_F(CollisionTest, FarWorseWordOnBinsOfAStrongWordBeingSentIsDropped) {
    EXPECT_EQ(settle({word(2, 0x123456, 9.0f, 20, 1088, 5.0f), word(0, 0x506143, 1.0f, 0, 1000, 500.0f)}),
              std::vector<int32_t>{0});
    EXPECT_EQ(settle({word(2, 0x123456, 9.0f, 20, 2088, 50.0f), word(0, 0x506143, 1.0f, 0, 2000, 60.0f)}),
              (std::vector<int32_t>{0, 2}));
}

// How much of a detector's bins the far better word's detector spans
// decides whether a far worse word there is made of its tones: half or more
// (the other sideband on the same bins, or two or three tone steps off them),
// it goes; a real call on the other sideband sharing three or four tones
// with it keeps its word unless it is weak enough to be that word's leakage.
// (On its own sideband the word off its grid goes by kOffChannelFit anyway.)
TEST_F(CollisionTest, FarWorseWordGoesOnlyWhereTheStrongWordFillsHalfItsBins) {
    struct Case {
        const char *what;
        int base;  // of the far better word's LSB detector
        float fit; // of the word on detector 0 (USB, bins 100 to 128)
        bool kept;
    };
    const Case cases[] = {
        {"the same bins", 128, 8, false},     {"six tones shared", 120, 8, false},
        {"five tones shared", 116, 8, false}, {"four tones shared", 112, 8, true},
        {"three tones shared", 108, 8, true}, {"three tones shared, weak", 108, 4, false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        filter.reset();
        const int32_t strong = addDetectors({{t.base, -1}});
        const auto kept = settle(
            {word(0, 0x123456, 9.0f, 10, 1088, t.fit), word(strong, 0x506143, 50.0f, 0, 1000, 500.0f)});
        EXPECT_EQ(std::count(kept.begin(), kept.end(), 0), t.kept ? 1 : 0);
    }
}

// An 8 dB scanning call read on the detector 500 Hz from its own (six of its
// tones land there), off its word grid: the word there fitting well under
// half as well as the call's while it is sent is the call and goes; one
// fitting half as well, or read on the other sideband's detector, stays.
TEST_F(CollisionTest, ACallReadOffItsChannelAndGridGoes) {
    struct Case {
        const char *what;
        int32_t detector;
        float fit;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {"same sideband, fitting 0.38 of the call", 2, 3.4f, {0}},
        {"same sideband, fitting half the call", 2, 4.5f, {0, 2}},
        {"other sideband, fitting 0.38 of the call", 3, 3.4f, {0, 3}},
    };
    int64_t end = 1000;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        end += 2000; // out of the earlier ones' view
        EXPECT_EQ(settle({word(t.detector, 0x123456, 5.4f, 0, end + 57, t.fit),
                          word(0, 0x506143, 9.2f, 0, end, 9.0f)}),
                  t.kept);
    }
}

// A scanning call clipped at 1.4 times full scale puts THRU 0ME, four
// corrections, on a channel far from its own, read from the symbols of two
// of its repeated words (its lit symbols, as read there, below): while the
// converter is at full scale it is a clipping product and goes. Off full
// scale, or a word whose tones are its own, stays.
//
// Beside the strong word (its leakage's reach, bins not shared), at full
// scale too only a word drawn from its symbols goes: a real weak call next
// to a clipped call stays. Off full scale the fit alone decides there.
TEST_F(CollisionTest, AWordDrawnFromAStrongerWordsSymbolsAtFullScaleGoes) {
    const int32_t near = addDetectors({{133, 1}}); // bins 133-161: five bins above detector 0's
    const uint32_t call = 0x52E5B2;
    const uint32_t product = codec::packWord(codec::THRU, '0', 'M', 'E');
    const uint64_t lit = 0x35283061f3b5u;
    struct Case {
        const char *what;
        int32_t detector;
        uint32_t word;
        bool atFullScale;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {"product, at full scale", 4, product, true, {0, 0}},
        {"product, off full scale", 4, product, false, {0, 4, 0}},
        {"its own tones", 4, 0x123456, true, {0, 4, 0}},
        {"beside it, product, at full scale", near, product, true, {0, 0}},
        {"beside it, its own tones, at full scale", near, 0x123456, true, {0, near, 0}},
        {"beside it, its own tones, off full scale", near, 0x123456, false, {0, 0}},
    };
    int64_t end = 1000;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        end += 1000; // out of the earlier ones' view
        WordCandidate first = word(0, call, 900.0f, 0, end, 5000.0f);
        WordCandidate second = word(0, call, 900.0f, 0, end + kWordTicks, 5000.0f);
        WordCandidate ghost = word(t.detector, t.word, 3.5f, 20, end + 109, 4.5f);
        ghost.decision.corrections[0] = 1;
        ghost.decision.corrections[1] = 3;
        ghost.litSymbols = lit;
        for (WordCandidate *c : {&first, &second, &ghost})
            c->atFullScale = t.atFullScale;
        first.litSymbols = second.litSymbols = (uint64_t(1) << kWordSymbols) - 1;
        EXPECT_EQ(settle({ghost, first, second}), t.kept);
    }
    // A call's own word on the other detector (its image there, weaker) tells
    // nothing of where its symbols come from, though a stronger word follows
    // it there.
    end += 1000;
    WordCandidate real = word(4, product, 5.0f, 0, end);
    WordCandidate image = word(0, product, 4.0f, 0, end);
    WordCandidate next = word(0, call, 900.0f, 0, end + kWordTicks - kTicksPerSymbol);
    for (WordCandidate *c : {&real, &image, &next}) {
        c->atFullScale = true;
        c->litSymbols = (uint64_t(1) << kWordSymbols) - 1;
    }
    EXPECT_EQ(settle({real, image, next}), (std::vector<int32_t>{4, 0}));
}

// A call clipped at 3 times full scale (TO HMB, repeated) and a 10 dB call
// (TO BR7) put their intermodulation on a channel far from both, read there
// as FROM BM0 (the benchmark's lit symbols): while the converter is at full
// scale it is a product of the two and goes, though neither call alone tells
// its symbols. With one of the calls only, or off full scale, it stays.
TEST_F(CollisionTest, AWordDrawnFromTwoStrongerWordsAtFullScaleGoes) {
    const int32_t other = addDetectors({{250, 1}});
    const uint32_t clipped = codec::packWord(codec::TO, 'H', 'M', 'B');
    const uint32_t weaker = codec::packWord(codec::TO, 'B', 'R', '7');
    const char *lit = " **  * ** *******    ***  *  * *    *  ** *  * **";
    struct Case {
        const char *what;
        bool withWeaker;
        bool atFullScale;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {"both calls, at full scale", true, true, {0, other, 0, other}},
        {"the clipped call only", false, true, {0, 4, 0}},
        {"both calls, off full scale", true, false, {0, other, 4, 0, other}},
    };
    int64_t end = 1000;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        end += 2000; // out of the earlier ones' view
        // The calls' words start 71 frames (17.75 symbols) before the product's.
        std::vector<WordCandidate> words;
        for (int n = 0; n < 2; ++n) {
            words.push_back(word(0, clipped, 1500.0f, 0, end - 71 + n * kWordTicks, 1500.0f));
            if (t.withWeaker)
                words.push_back(word(other, weaker, 30.0f, 0, end - 71 + n * kWordTicks, 20.0f));
        }
        WordCandidate product = word(4, codec::packWord(codec::FROM, 'B', 'M', '0'), 5.4f, 20, end, 3.6f);
        product.decision.corrections[0] = 2;
        product.decision.corrections[1] = 3;
        for (int s = 0; s < kWordSymbols; ++s)
            if (lit[s] == '*')
                product.litSymbols |= uint64_t(1) << s;
        words.push_back(product);
        for (WordCandidate &c : words)
            c.atFullScale = t.atFullScale;
        EXPECT_EQ(settle(words), t.kept);
    }
}

// A faded DATA Y@@ beside a call clipped at 3 times full scale, read on its
// detector and, as THRU W@@ (seven corrections), on the next one up, where
// two symbols a clipping product lit raise its score above the word's: at
// full scale the reading whose typical symbol fits better is kept, whichever
// comes first. Off full scale, a real word there that fits better
// throughout, or a word read a third of a word off the grid, the higher
// score is kept as before.
TEST_F(CollisionTest, AtFullScaleTheReadingWithTheBetterTypicalSymbolIsKept) {
    struct Case {
        const char *what;
        bool atFullScale;
        float misreadTypicalFit;
        std::vector<int32_t> kept;
        int64_t late = 0; // the misread's end after the real word's
    };
    const Case cases[] = {
        {"at full scale", true, 1.55f, {0}},
        {"off full scale", false, 1.55f, {1}},
        {"at full scale, a better typical symbol too", true, 3.5f, {1}},
        {"at full scale, a third of a word late", true, 1.55f, {1}, kWordTicks / 3},
    };
    int64_t end = 1000;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        for (const bool misreadFirst : {true, false}) {
            end += 1000; // out of the earlier ones' view
            WordCandidate real = word(0, codec::packWord(codec::DATA, 'Y', '@', '@'), 2.8f, 21, end, 3.66f);
            WordCandidate misread =
                word(1, codec::packWord(codec::THRU, 'W', '@', '@'), 4.4f, 27, end + t.late, 3.91f);
            real.atFullScale = misread.atFullScale = t.atFullScale;
            if (t.atFullScale) {
                real.typicalFit = 3.17f;
                misread.typicalFit = t.misreadTypicalFit;
            }
            EXPECT_EQ(settle(misreadFirst ? std::vector{misread, real} : std::vector{real, misread}), t.kept);
        }
    }
}

TEST_F(CollisionTest, SettlesAfterAWordPeriodOrAtTheBlockEnd) {
    std::vector<WordCandidate> out;
    filter.add({word(1, 0x506143, 0.4f, 0, 1995)}, 2000, false, detectors, out);
    EXPECT_TRUE(out.empty());
    filter.add({word(0, 0x506143, 1.0f, 0, 1996)}, 2100, false, detectors, out);
    EXPECT_TRUE(out.empty());
    filter.add({}, 2205, false, detectors, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].detector, 0);
    filter.add({word(1, 0x506143, 0.9f, 0, 1997)}, 2300, true, detectors, out);
    EXPECT_EQ(out.size(), 1u); // a late copy of a settled word
    filter.add({word(4, 0x506143, 0.9f, 0, 2290)}, 2300, true, detectors, out);
    EXPECT_EQ(out.size(), 2u);
}

// A word judged at a block's end while a stronger call's word over its last
// symbols is still to be read waits for that word where the symbols known
// lean towards the call's harmonics, and is then dropped as their product,
// or settles a word period after it was reported where the call sends
// nothing more; a word they do not lean towards settles at the block's end,
// as the recording may end with it. The call TO PNR, TIS PNR has tone 0 at
// bin 100; the 3rd harmonic of its tones 4, 5 and 6 lands on tones 1, 4 and
// 7 of a detector at bin 168, where TIS @SP, starting 15 symbols into TO
// PNR, follows it (leaning with TO PNR alone known, a product with both) and
// TIS K4T does not.
TEST_F(CollisionTest, AWordWhoseSourceIsStillToBeReadWaitsAtTheBlockEnd) {
    BandGeometry geometry;
    geometry.fftLength = 768;
    geometry.binHz = 62.5;
    const int32_t call = addDetectors({{100, 1}});
    const int32_t there = addDetectors({{168, 1}});
    for (const int32_t d : {call, there})
        detectors[size_t(d)].nominalBin = detectors[size_t(d)].baseBin;
    const uint32_t first = codec::packWord(codec::TO, 'P', 'N', 'R');
    const uint32_t next = codec::packWord(codec::TIS, 'P', 'N', 'R');
    const uint32_t product = codec::packWord(codec::TIS, '@', 'S', 'P');
    const uint32_t real = codec::packWord(codec::TIS, 'K', '4', 'T');
    struct Case {
        const char *what;
        uint32_t word;
        bool callGoesOn;
        std::vector<uint32_t> atBlockEnd;
        std::vector<uint32_t> later;
    };
    const Case cases[] = {
        {"its product", product, true, {first}, {next}},
        {"its product, the call ending", product, false, {first}, {product}},
        {"a word sent itself", real, true, {first, real}, {next}},
        {"a word sent itself, the call ending", real, false, {first, real}, {}},
    };
    const auto words = [](const std::vector<WordCandidate> &out) {
        std::vector<uint32_t> w;
        for (const WordCandidate &c : out)
            w.push_back(c.decision.word);
        return w;
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        filter.reset(geometry);
        const WordCandidate sent = word(call, first, 900.0f, 0, 1000);
        const WordCandidate c = word(there, t.word, 3.0f, 0, 1000 + 15 * kTicksPerSymbol);
        std::vector<WordCandidate> out;
        filter.add({sent, c}, c.decidedTick + kSettleTicks, true, detectors, out);
        EXPECT_EQ(words(out), t.atBlockEnd);
        out.clear();
        std::vector<WordCandidate> more;
        if (t.callGoesOn)
            more.push_back(word(call, next, 900.0f, 0, 1000 + kWordTicks));
        filter.add(std::move(more), c.decidedTick + kWordTicks + kSettleTicks, true, detectors, out);
        EXPECT_EQ(words(out), t.later);
    }
}

// The default tone type decides from amplitudes: each energy is replaced by
// its square root (0 for a negative or NaN energy), every one of the window's.
TEST(ToneDecision, DefaultTypeTakesTheSquareRootOfEveryEnergy) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 4.0f);
    const float specials[] = {
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),  -1.0f, -0.0f, 0.0f,
        std::numeric_limits<float>::max(),       std::numeric_limits<float>::denorm_min()};
    float e[kWordSymbols * kTones];
    for (float &v : e)
        v = rng() % 6 == 0 ? specials[rng() % std::size(specials)] : u(rng);
    float expected[kWordSymbols * kTones];
    for (size_t i = 0; i < std::size(e); ++i)
        expected[i] = std::sqrt(e[i] > 0.0f ? e[i] : 0.0f);
    decideWindow(0, e);
    for (size_t i = 0; i < std::size(e); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(e[i]), std::bit_cast<uint32_t>(expected[i])) << i;
}

// The median of 49 values is their 25th smallest, whatever their order and
// however many equal it: drawn at random, from a few levels (ties across the
// middle), all alike, with zeros and infinities.
TEST(ToneDecision, MiddleOfSymbolsIsTheTwentyFifthSmallest) {
    std::mt19937 rng(2026);
    std::exponential_distribution<float> spread(1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const std::function<float(int)> sets[] = {
        [&](int) { return spread(rng); },
        [&](int) { return float(rng() % 4); },
        [&](int) { return 2.5f; },
        [&](int s) { return s % 3 == 0 ? 0.0f : (s % 5 == 0 ? inf : spread(rng)); },
        [&](int s) { return float(kWordSymbols - s); },
    };
    for (size_t k = 0; k < std::size(sets); ++k)
        for (int round = 0; round < 50; ++round) {
            float values[kWordSymbols];
            for (int s = 0; s < kWordSymbols; ++s)
                values[s] = sets[k](s);
            float sorted[kWordSymbols];
            std::copy(std::begin(values), std::end(values), std::begin(sorted));
            std::sort(std::begin(sorted), std::end(sorted));
            ASSERT_EQ(middleOfSymbols(values), sorted[kWordSymbols / 2]) << "set " << k << " round " << round;
        }
}

// Every energy is capped at four times the typical symbol's strongest: a
// few symbols a product fills come down to the cap, a word's own symbols
// (fading ones three times the typical too) and a window without energy stay
// as they were. A NaN stays NaN (the codec counts it as 0) and leaves the
// median of the others alone.
TEST(ToneDecision, CapsAFewSymbolsFarAboveTheTypicalOne) {
    struct Case {
        const char *what;
        float strong;                // energy of the strong tone in the symbols below
        std::vector<int> where;      // symbols holding it
        float typical;               // every other symbol's strongest tone
        std::vector<int> nanAt = {}; // symbols with a NaN on another tone too
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{"a product in six symbols", 400.0f, {2, 9, 17, 30, 31, 47}, 4.0f},
                          {"a fading word's peaks", 12.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 4.0f},
                          {"NaN in some symbols", nan, {4, 20, 33}, 4.0f},
                          {"NaN beside a product", 400.0f, {2, 9, 17}, 4.0f, {3, 9, 40}},
                          {"no energy", 0.0f, {}, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        float e[kWordSymbols * kTones];
        for (int s = 0; s < kWordSymbols; ++s)
            for (int n = 0; n < kTones; ++n)
                e[s * kTones + n] = n == s % kTones ? c.typical : c.typical / 8;
        for (int s : c.where)
            e[s * kTones + (s + 3) % kTones] = c.strong;
        for (int s : c.nanAt)
            e[s * kTones + (s + 6) % kTones] = nan;
        float expected[kWordSymbols * kTones];
        for (size_t i = 0; i < std::size(e); ++i)
            expected[i] = std::min(e[i], kAmplitudeProductCap * c.typical);
        if (c.typical == 0.0f)
            std::copy(std::begin(e), std::end(e), std::begin(expected));
        capProductSymbols(e, kAmplitudeProductCap);
        for (size_t i = 0; i < std::size(e); ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(e[i]), std::bit_cast<uint32_t>(expected[i])) << i;
    }
}

} // namespace
