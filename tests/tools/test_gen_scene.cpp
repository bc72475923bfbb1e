// Generated recordings: the truth, the noise and signal levels, and an ideal
// known-timing tone-energy demodulation of a channel that gives the words back.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "AleFrames.h"
#include "Scene.h"
#include "codec/AleWord.h"
#include "codec/WordDecision.h"

using namespace alegen;
using namespace aledec::codec;

namespace {

constexpr double kRate = 48000;
constexpr double kCentre = 7000000;

// The fixed seed keeps the random parts the same from run to run. Noise is left at the default of
// the spec, which is on; tests that measure a signal alone switch it off. The band reaches 24 kHz
// to either side of the centre, so the signals of a test must lie between 6976 and 7024 kHz.
SceneSpec baseSpec(double seconds) {
    SceneSpec s;
    s.sampleRate = kRate;
    s.centreHz = kCentre;
    s.startUnix = 1767225600;
    s.seconds = seconds;
    s.seed = 99;
    return s;
}

// Renders the recording in one call from sample 0. The generator is const here, so a later fill()
// on the same one still starts at the beginning.
std::vector<std::complex<float>> renderAll(const SceneGenerator &g) {
    std::vector<std::complex<float>> x(size_t(g.totalSamples()));
    EXPECT_EQ(g.render(0, x), x.size());
    return x;
}

// Tone energies of the 49 symbols from sample first on (known timing), for a
// channel with the given signed dial frequency and transmitter offset.
WordDecision demodulate(const std::vector<std::complex<float>> &x, double first, double dialHz,
                        double offsetHz) {
    // A word of 0.392 s holds 49 symbols of 8 ms, which makes 384 samples each at 48 kHz.
    const int perSymbol = int(kRate * kSymbolSeconds);
    // Word starts can fall between samples, for instance with a clock error, so the nearest one is
    // taken.
    const int64_t start = std::llround(first);
    float energies[49 * 8];
    for (int n = 0; n < 8; ++n) {
        const double audio = toneHz(n) + offsetHz;
        // A negative dial frequency means LSB, where audio is mirrored below the dial. With 1000
        // Hz audio, dial 7005000 gives +6000 Hz from the centre and dial -6990000 gives -11000 Hz.
        const double f = (dialHz >= 0 ? dialHz + audio : -dialHz - audio) - kCentre;
        // Turning against the tone brings it to 0 Hz, so its samples add up in phase while other
        // tones largely cancel.
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * f / kRate);
        for (int s = 0; s < 49; ++s) {
            std::complex<double> acc = 0;
            // The phase may restart at every symbol because only the magnitude of the sum is used.
            std::complex<double> rot = 1;
            for (int k = 0; k < perSymbol; ++k) {
                // at() throws when a word reaches past the recording, instead of reading beyond
                // it.
                acc += std::complex<double>(x.at(size_t(start + s * perSymbol + k))) * rot;
                rot *= step;
            }
            // Eight energies per symbol, symbol after symbol, is the layout handed to decideSoft.
            energies[s * 8 + n] = float(std::norm(acc));
        }
    }
    return decideSoft(energies);
}

} // namespace

TEST(GenScene, TruthListsEveryWholeWordInTimeOrder) {
    // The length of 3.1 s lets the first word of LATE end at 2.7 + 0.392 = 3.092 s, just inside,
    // while its second word would run past the end.
    SceneSpec setup = baseSpec(3.1);
    setup.transmissions.push_back({4, 7005000, 0.5, soundingWords("ABC", 3, false), 10, 0, false});
    setup.transmissions.push_back({9, -6990000, 0.1, addressWords(TIS, "XYZ12"), 10, 0, false});
    setup.transmissions.push_back(
        {2, 7010000, -0.2, soundingWords("EARLY", 1, true), 10, 0, false}); // first word cut
    setup.transmissions.push_back(
        {3, 7015000, 2.7, soundingWords("LATE", 1, true), 10, 0, false}); // second cut
    const SceneGenerator g(setup);
    const auto &t = g.truth();
    // Three words of ABC, two of XYZ12, the second of EARLY and the first of LATE. Words cut at
    // either end of the recording are left out.
    ASSERT_EQ(t.size(), 7u);
    struct Expected {
        int64_t channel;
        double offset;
        const char *text;
        int preamble;
    };
    // Sorted by start time across channels, not in the order the transmissions were added. EARLY
    // starts at -0.2 s, so its second word begins at -0.2 + 0.392 = 0.192 s.
    const Expected expected[] = {{9, 0.1, "XYZ", TIS},  {2, 0.192, "LY@", DATA}, {9, 0.492, "12@", DATA},
                                 {4, 0.5, "ABC", TWAS}, {4, 0.892, "ABC", TWAS}, {4, 1.284, "ABC", TWAS},
                                 {3, 2.7, "LAT", TIS}};
    for (size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].channel, expected[i].channel);
        // Doubles near 1.77e9 lie about 2.4e-7 apart, so this tolerance in effect asks for the
        // very same double. Changing the order of the sums in the generator can break it.
        EXPECT_NEAR(t[i].startUnix, 1767225600 + expected[i].offset, 1e-9);
        EXPECT_NEAR(t[i].firstSample, expected[i].offset * kRate, 1e-6);
        EXPECT_EQ(t[i].text(), expected[i].text);
        EXPECT_EQ(t[i].preamble, expected[i].preamble);
    }
    EXPECT_EQ(t[0].dialHz, -6990000);
    const std::string tsv = truthTsv(t);
    EXPECT_EQ(tsv.substr(0, tsv.find('\n')), "time\tchannel\tdial_hz\tpreamble\tname\tchars_hex\ttext");
    // The dial frequency keeps its minus sign for LSB in the table, and the characters appear both
    // as hex and as text.
    EXPECT_NE(tsv.find("1767225600.1000\t9\t-6990000.0\t5\tTIS\t58595A\tXYZ\n"), std::string::npos);

    // A fast recorder clock stretches the recording: sample positions grow by the ppm.
    setup.ppm = 100;
    const SceneGenerator fast(setup);
    // At 100 ppm, sample 4800 moves to 4800 * 1.0001 = 4800.48.
    EXPECT_NEAR(fast.truth()[0].firstSample, 0.1 * kRate * 1.0001, 1e-6);
}

TEST(GenScene, NoiseAndSignalLevelsFollowTheSnrIn3kHz) {
    SceneSpec noiseOnly = baseSpec(2.0);
    const auto n = renderAll(SceneGenerator(noiseOnly));
    double noisePower = 0;
    for (const auto &v : n)
        noisePower += std::norm(v);
    noisePower /= double(n.size());
    // The square of kNoiseRms is the noise power of a whole complex sample, over the full
    // bandwidth.
    const double sigma2 = double(SceneGenerator::kNoiseRms) * SceneGenerator::kNoiseRms;
    EXPECT_NEAR(noisePower / sigma2, 1.0, 0.02);

    SceneSpec signalOnly = baseSpec(2.0);
    signalOnly.noise = false;
    signalOnly.transmissions.push_back({0, 7005000, 0.0, soundingWords("ABC", 5, false), -7.0, 0, false});
    const auto s = renderAll(SceneGenerator(signalOnly));
    // Five words take 1.96 s, or 94080 samples, which leaves a silent tail in the 2 s recording.
    const size_t sent = size_t(5 * kWordSeconds * kRate);
    double signalPower = 0;
    for (size_t i = 0; i < sent; ++i)
        signalPower += std::norm(s[i]);
    signalPower /= double(sent);
    // One sample further on than the computed end, so that rounding of the length cannot put the
    // check on the last sent sample.
    EXPECT_EQ(std::norm(s[sent + 1]), 0.0f);
    // The noise is spread over 48 kHz, so 3 kHz holds a sixteenth of it. At -7 dB the signal has
    // 0.2 of that, about 0.0125 sigma2.
    const double expected = std::pow(10.0, -0.7) * sigma2 * 3000.0 / kRate;
    EXPECT_NEAR(signalPower / expected, 1.0, 0.01);
}

// A carrier's power follows its level in 3 kHz; clicks come at their rate,
// each as long and as strong as asked.
TEST(GenScene, CarriersAndClicksHaveTheirLevels) {
    const double sigma2 = double(SceneGenerator::kNoiseRms) * SceneGenerator::kNoiseRms;
    SceneSpec carrierOnly = baseSpec(1.0);
    carrierOnly.noise = false;
    carrierOnly.carriers.push_back({7001234, 6});
    const auto c = renderAll(SceneGenerator(carrierOnly));
    // 6 dB is a factor of 3.98 over the sixteenth of the noise in 3 kHz, about 0.249 sigma2.
    const double expected = std::pow(10.0, 0.6) * sigma2 * 3000.0 / kRate;
    // A lone carrier has a constant envelope, so single samples at the start, within and at the
    // end are enough, with no averaging.
    for (size_t i : {size_t(0), c.size() / 3, c.size() - 1})
        EXPECT_NEAR(std::norm(c[i]) / expected, 1.0, 0.01) << i;

    SceneSpec clicksOnly = baseSpec(2.0);
    clicksOnly.noise = false;
    // 50 clicks a second, 1 ms long, 30 dB. Unlike the other levels this one is measured against
    // the noise of the full bandwidth, hence the factor of 1000 on sigma2 below.
    clicksOnly.clicks = {50, 1e-3, 30};
    const auto k = renderAll(SceneGenerator(clicksOnly));
    int clicks = 0;
    size_t loud = 0;
    double power = 0;
    for (size_t i = 0; i < k.size(); ++i) {
        // With the noise off, the gaps are exactly zero, so a click begins at a nonzero sample
        // after a zero one. Clicks that touched would be counted as one.
        if (k[i] != std::complex<float>() && (i == 0 || k[i - 1] == std::complex<float>()))
            ++clicks;
        loud += k[i] != std::complex<float>();
        power += std::norm(k[i]);
    }
    EXPECT_EQ(clicks, 100);
    // 1 ms at 48 kHz is 48 samples, for each of the 100 clicks in 2 s.
    EXPECT_EQ(loud, size_t(100 * 48));
    EXPECT_NEAR(power / double(loud) / (1000.0 * sigma2), 1.0, 0.1);
}

TEST(GenScene, BlockSplitDoesNotChangeTheRecording) {
    SceneSpec setup = baseSpec(0.5);
    // Fading, a frequency offset, a carrier and clicks are all present, since each could carry
    // state from one block to the next.
    setup.transmissions.push_back({0, 7005000, 0.01, soundingWords("ABC", 1, false), 20, 30, true});
    setup.carriers.push_back({7003210.5, 10});
    setup.clicks = {50, 200e-6, 40};
    SceneGenerator g(setup);
    const auto whole = renderAll(g);
    std::vector<std::complex<float>> joined;
    // The 24000 samples make three blocks of 7777 and a rest of 669, so blocks begin in the middle
    // of symbols and the last fill() is a short one.
    std::vector<std::complex<float>> block(7777);
    for (size_t n; (n = g.fill(block)) > 0;)
        joined.insert(joined.end(), block.begin(), block.begin() + long(n));
    // Compared without tolerance: the value of a sample must not depend on where its block began,
    // not even by rounding.
    EXPECT_EQ(joined, whole);
}

// A call with address extensions, an LQA word and a message on USB, and a
// sounding on LSB overlapping it, with noise: every truth word demodulates.
TEST(GenScene, IdealDemodulationGivesTheWordsBackOnUsbAndLsb) {
    struct Case {
        const char *what;
        double dialHz;
        double offsetHz;
    };
    const Case cases[] = {{"USB", 7005000, 0},
                          {"LSB", -6990000, 0},
                          {"USB offset", 7012000, 125},
                          {"LSB offset", -6995500, -60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SceneSpec setup = baseSpec(6.0);
        CallSpec call;
        call.to = "ABCDEFGH";
        call.from = "XYZ";
        call.scanWords = 2;
        call.middle = {lqaWord(1, 3, 20, 5)};
        const auto message = messageWords("HI THERE");
        call.middle.insert(call.middle.end(), message.begin(), message.end());
        setup.transmissions.push_back({0, c.dialHz, 0.3, callWords(call), 6, c.offsetHz, false});
        // The second transmission uses the same sideband on another dial frequency and starts 10
        // ms later, so the two overlap in time but not in frequency.
        const double otherDial = c.dialHz > 0 ? 7020000.0 : -6980000.0;
        setup.transmissions.push_back({1, otherDial, 0.31, soundingWords("KL1", 8, true), 6, 0, false});
        const SceneGenerator g(setup);
        const auto x = renderAll(g);
        // Two scan words, the three-word address twice, the link-quality word, the message, the
        // closing XYZ and eight soundings. The call ends near 5.4 s, so the 6 s recording cuts no
        // word.
        ASSERT_EQ(g.truth().size(), call.scanWords + 6 + 1 + message.size() + 1 + 8u);
        for (const TruthWord &w : g.truth()) {
            // Only channel 0 is sent off frequency; the known offset is given to the demodulator.
            const double offset = w.channel == 0 ? c.offsetHz : 0.0;
            const WordDecision d = demodulate(x, w.firstSample, w.dialHz, offset);
            EXPECT_TRUE(d.ok) << w.text();
            EXPECT_EQ(d.word, w.word) << w.text();
            EXPECT_LE(d.nonUnanimous, 4) << w.text();
        }
        if (c.offsetHz == 125) {
            // The offset is really there: demodulating at the nominal tones fails.
            const WordDecision nominal = demodulate(x, g.truth()[0].firstSample, c.dialHz, 0);
            // An offset of 125 Hz turns through exactly one cycle in an 8 ms symbol, so the sent
            // tone cancels in its own nominal bin. The first truth word belongs to channel 0,
            // which starts at 0.3 s against 0.31 s for the other.
            EXPECT_GT(nominal.nonUnanimous, 10);
        }
    }
}

TEST(GenScene, FadingVariesTheEnvelopeAndKeepsThePower) {
    SceneSpec setup = baseSpec(40.0);
    setup.noise = false;
    // 102 words last 39.984 s and so fill nearly the whole recording. A long silence at the end
    // would pass for a deep fade and drag the lowest window down.
    setup.transmissions.push_back({0, 7005000, 0.0, soundingWords("ABC", 102, false), 0, 0, true});
    const auto x = renderAll(SceneGenerator(setup));
    // 0.1 s is 4800 samples, or 12.5 symbols, which gives 400 windows in 40 s.
    const size_t window = size_t(kRate * 0.1);
    double lo = 1e30, hi = 0, total = 0;
    for (size_t at = 0; at + window <= x.size(); at += window) {
        double p = 0;
        for (size_t i = at; i < at + window; ++i)
            p += std::norm(x[i]);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
        total += p;
    }
    const double sigma2 = double(SceneGenerator::kNoiseRms) * SceneGenerator::kNoiseRms;
    // At 0 dB the unfaded power equals the noise in 3 kHz, a sixteenth of sigma2.
    const double unfaded = sigma2 * 3000.0 / kRate;
    // The strongest window must have more than 10 dB over the weakest, while the mean may stray
    // from the unfaded power by a factor of two at most.
    EXPECT_GT(hi / lo, 10.0);
    const double mean = total / double(x.size());
    EXPECT_GT(mean / unfaded, 0.5);
    EXPECT_LT(mean / unfaded, 2.0);
}

// An overdriven transmitter: odd harmonics of each tone at 1/n of its
// amplitude, those above 3 kHz audio lowered by the transmit filter; even
// harmonics absent. Measured on the first symbol of a sounding, USB and LSB.
TEST(GenScene, SplatterPutsOddHarmonicsOfTheTonesAtTheirLevels) {
    for (const double dial : {7003000.0, -6997000.0}) {
        SCOPED_TRACE(dial);
        SceneSpec setup = baseSpec(1.0);
        setup.noise = false;
        Transmission tx{0, dial, 0.1, soundingWords("KL1", 1, false), 40, 0, false};
        // Five is the highest order sent, so the seventh harmonic must be absent. The filter's 20
        // dB is a factor of 0.1 in amplitude.
        tx.splatterHarmonics = 5;
        tx.splatterFilterDb = 20;
        setup.transmissions.push_back(tx);
        const auto x = renderAll(SceneGenerator(setup));
        // The tone depends on the word's coding, so it is looked up, not fixed here; the expected
        // levels follow from it.
        const int tone = wordTones(tx.words[0])[0];
        const int64_t first = std::llround(0.1 * kRate);
        const int perSymbol = int(kRate * kSymbolSeconds);
        // Amplitude of the symbol's component at `audio` Hz.
        auto amplitude = [&](double audio) {
            // Harmonics are multiples of the audio tone, not of the radio frequency, so on LSB
            // they spread downwards from the dial.
            const double f = (dial >= 0 ? dial + audio : -dial - audio) - kCentre;
            std::complex<double> acc = 0;
            for (int k = 0; k < perSymbol; ++k)
                acc += std::complex<double>(x[size_t(first + k)]) *
                       std::polar(1.0, -2.0 * std::numbers::pi * f * double(first + k) / kRate);
            // Dividing by the number of samples turns the sum into an amplitude, which is what the
            // 1/n law speaks of.
            return std::abs(acc) / perSymbol;
        };
        const double a = toneHz(tone);
        const double fundamental = amplitude(a);
        // For a tone of 750 Hz the third harmonic, 2250 Hz, passes at 1/3, but the fifth, 3750 Hz,
        // comes to 0.1 / 5 = 0.02.
        auto expected = [&](int n) { return (n * a > 3000.0 ? 0.1 : 1.0) / n; };
        EXPECT_NEAR(amplitude(3 * a) / fundamental, expected(3), 0.01 * expected(3));
        EXPECT_NEAR(amplitude(5 * a) / fundamental, expected(5), 0.01 * expected(5));
        // Components a nonzero multiple of 125 Hz apart cancel over one 8 ms symbol, so the strong
        // fundamental does not leak into these bins and the limit can be this low.
        EXPECT_LT(amplitude(2 * a) / fundamental, 1e-3);
        EXPECT_LT(amplitude(7 * a) / fundamental, 1e-3);
    }
}
