// End-to-end demodulator tests on generated recordings: every word sent is
// found on its own channel at its time, and no line appears anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AleFrames.h"
#include "codec/AleWord.h"
#include "demod/WidebandDemodulator.h"
#include "test_demod_support.h"

using namespace demodtest;

namespace {

std::vector<uint32_t> shortCall(const char *to, const char *from, int scanWords = 1) {
    alegen::CallSpec call;
    call.to = to;
    call.from = from;
    call.scanWords = scanWords;
    return alegen::callWords(call);
}

alegen::Transmission transmission(int64_t channel, double dial, double start, std::vector<uint32_t> words,
                                  double snrDb = 10, double offsetHz = 0) {
    alegen::Transmission tx;
    tx.channel = channel;
    tx.dialHz = dial;
    tx.startSeconds = start;
    tx.words = std::move(words);
    tx.snrDb = snrDb;
    tx.offsetHz = offsetHz;
    return tx;
}

alegen::SceneSpec sceneSpec(double sampleRate, double centreHz, double seconds) {
    alegen::SceneSpec setup;
    setup.sampleRate = sampleRate;
    setup.centreHz = centreHz;
    setup.seconds = seconds;
    return setup;
}

void expectExactly(const alegen::SceneGenerator &gen, const std::vector<aledec::DecodedWord> &words) {
    const auto m = alebench::matchWords(gen.truth(), words, gen.setup().sampleRate);
    EXPECT_EQ(m.missed, 0) << m.report;
    EXPECT_EQ(m.wrong, 0) << m.report;
    EXPECT_EQ(m.found, int(gen.truth().size()));
    EXPECT_FALSE(gen.truth().empty());
}

struct SingleCallCase {
    const char *name;
    double sampleRate;
    double centreHz;
    double dialHz;       // the call's channel (negative: LSB)
    double offsetHz;     // transmitter offset
    double startSeconds; // first symbol
    bool fullList;       // every 100 Hz step on both sidebands, else x.0 and x.5 only
};

// The channel list the app would make for the band: ascending, LSB entry first.
std::vector<double> channelsAround(double centre, double halfWidth, bool fullList) {
    std::vector<double> list;
    const double step = fullList ? 100.0 : 500.0;
    for (double f = std::ceil((centre - halfWidth) / step) * step; f <= centre + halfWidth; f += step) {
        list.push_back(-f);
        list.push_back(f);
    }
    return list;
}

int64_t indexOf(const std::vector<double> &list, double dial) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == dial)
            return int64_t(i);
    return -1;
}

class SingleCall : public ::testing::TestWithParam<SingleCallCase> {};

TEST_P(SingleCall, DecodesEveryWordOnItsChannelOnly) {
    const SingleCallCase &c = GetParam();
    alegen::SceneSpec setup;
    setup.sampleRate = c.sampleRate;
    setup.centreHz = c.centreHz;
    setup.seconds = std::ceil(c.startSeconds + 0.392 * 6 + 0.5);
    setup.seed = uint64_t(c.sampleRate) + uint64_t(std::fabs(c.dialHz));
    const auto channels = channelsAround(c.centreHz, c.sampleRate * 0.5, c.fullList);
    const int64_t channel = indexOf(channels, c.dialHz);
    ASSERT_GE(channel, 0);
    setup.transmissions.push_back(
        transmission(channel, c.dialHz, c.startSeconds, shortCall("K7ABC", "W1XYZ"), 10, c.offsetHz));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels)));
}

INSTANTIATE_TEST_SUITE_P(
    Channels, SingleCall,
    ::testing::Values(SingleCallCase{"UsbWholeKhz", 48000, 7100000, 7093000, 0, 0.25, true},
                      SingleCallCase{"LsbWholeKhz", 48000, 7100000, -7104000, 0, 0.25, true},
                      SingleCallCase{"UsbHalfKhz", 96000, 10000000, 10012500, 20, 0.6, true},
                      SingleCallCase{"LsbHalfKhz", 96000, 10000000, -9987500, -20, 0.6, true},
                      SingleCallCase{"UsbOtherStep", 48000, 7100000, 7101300, 30, 0.9, true},
                      SingleCallCase{"LsbOtherStep", 48000, 7100000, -7098700, -30, 0.9, true},
                      SingleCallCase{"UsbOffsetPlus60", 48000, 7100000, 7095000, 60, 0.4, false},
                      SingleCallCase{"LsbOffsetMinus60", 48000, 7100000, -7105500, -60, 0.4, false},
                      SingleCallCase{"UsbNearUpperEdge", 48000, 7100000, 7121000, 0, 0.1, true},
                      SingleCallCase{"LsbNearLowerEdge", 48000, 7100000, -7079000, 0, 0.1, true},
                      SingleCallCase{"UsbNearLowerEdge", 192000, 14000000, 13904500, 10, 0.7, false},
                      SingleCallCase{"OddRate", 44100, 5000000, 5006000, 0, 0.3, true},
                      SingleCallCase{"UsbEveryStepPlus45", 48000, 7100000, 7101300, 45, 0.3, true},
                      SingleCallCase{"UsbEveryStepMinus40", 48000, 7100000, 7096700, -40, 0.5, true},
                      SingleCallCase{"LsbEveryStepPlus45", 48000, 7100000, -7102600, 45, 0.3, true},
                      SingleCallCase{"LsbEveryStepMinus35", 48000, 7100000, -7097900, -35, 0.5, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DemodScenes, TwoCallsAtOnceOnDifferentChannels) {
    alegen::SceneSpec setup = sceneSpec(96000, 7100000, 4);
    const auto channels = channelsAround(setup.centreHz, 40000, true);
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7081000), 7081000, 0.2, shortCall("ALPHA", "BRAVO"), 6));
    setup.transmissions.push_back(
        transmission(indexOf(channels, -7112300), -7112300, 0.35, shortCall("XRAY", "ZULU"), 12, -25));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels)));
}

// Clicks 40 dB above the noise, fifty a second, are blanked before the spectrum.
TEST(DemodScenes, ClicksDoNotHideACall) {
    alegen::SceneSpec setup = sceneSpec(48000, 7100000, 4);
    setup.clicks = {50, 200e-6, 40};
    const auto channels = channelsAround(setup.centreHz, 24000, false);
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7093500), 7093500, 0.3, shortCall("CLICK", "NOISE"), 5, 17));
    setup.transmissions.push_back(
        transmission(indexOf(channels, -7104000), -7104000, 0.6, shortCall("IMP", "ULSE"), 8, -33));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels)));
}

// A steady carrier 10 dB above a call on one of its tones becomes that bin's
// floor instead of a tone that wins every symbol.
TEST(DemodScenes, CarrierOnAToneDoesNotHideTheCall) {
    alegen::SceneSpec setup = sceneSpec(48000, 7100000, 4);
    const auto channels = channelsAround(setup.centreHz, 24000, false);
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7090000), 7090000, 0.5, shortCall("CARR", "IER"), 10, 12));
    setup.transmissions.push_back(
        transmission(indexOf(channels, -7106500), -7106500, 0.8, shortCall("TONE", "SIX"), 10, -20));
    setup.carriers.push_back({7090000 + 750 + 3 * 250 + 12, 20});
    setup.carriers.push_back({7106500 - 750 - 6 * 250 + 20, 20});
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels)));
}

TEST(DemodScenes, BlockSizeAndThreadsDoNotChangeTheWords) {
    alegen::SceneSpec setup;
    setup.sampleRate = 48000;
    setup.centreHz = 7100000;
    setup.seconds = 5;
    const auto channels = channelsAround(setup.centreHz, 24000, true);
    // Words straddle every block boundary of both block sizes.
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7092000), 7092000, 0.77, shortCall("BLOCK", "EDGE", 3), 4));
    alegen::SceneGenerator gen(setup);
    const auto params = paramsFor(setup, channels);
    const auto whole = runScene(gen, params, 0, 1);
    expectExactly(gen, whole);
    const auto pieces = runScene(gen, params, 0, 4, 17011);
    ASSERT_EQ(pieces.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(pieces[i].channel, whole[i].channel);
        EXPECT_EQ(pieces[i].sampleIndex, whole[i].sampleIndex);
        EXPECT_EQ(pieces[i].ber, whole[i].ber);
    }
}

TEST(DemodScenes, EveryPreambleAndAnySevenBitContent) {
    std::vector<uint32_t> words = shortCall("ABC", "XYZ");
    const std::vector<uint32_t> middle = {
        aledec::codec::packWord(aledec::codec::CMD, 'a', 0x1D, 0x05),
        aledec::codec::packWord(aledec::codec::DATA, 0x00, 0x7F, '~'),
        aledec::codec::packWord(aledec::codec::REP, 0x01, 0x02, 0x03),
        aledec::codec::packWord(aledec::codec::THRU, 'Q', 'R', 'S'),
        aledec::codec::packWord(aledec::codec::FROM, 'F', 'R', 'M'),
        aledec::codec::packWord(aledec::codec::TWAS, 'T', 'W', 'S'),
    };
    words.insert(words.end() - 1, middle.begin(), middle.end());
    alegen::SceneSpec setup;
    setup.sampleRate = 48000;
    setup.centreHz = 3600000;
    setup.seconds = 6;
    const std::vector<double> channels = {-3590000, 3590000, 3595000, 3600000};
    setup.transmissions.push_back(transmission(2, 3595000, 0.3, words, 8));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels)));
}

// At -8 dB in 3 kHz (hard decisions lose about one word in ten even with known
// timing) soft decisions still take every word of both calls, each on its own
// channel, with no other line.
TEST(DemodScenes, WeakCallsAtMinusEightDecibels) {
    alegen::SceneSpec setup = sceneSpec(48000, 7100000, 5);
    setup.seed = 808;
    const auto channels = channelsAround(setup.centreHz, 24000, false);
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7088500), 7088500, 0.3, shortCall("WEAK", "CALL", 2), -8, 35));
    setup.transmissions.push_back(
        transmission(indexOf(channels, -7110000), -7110000, 0.55, shortCall("FAINT", "ONE", 2), -8, -50));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels)));
}

// A 0 dB call whose tones lie 1.75 kHz clear of a +40 dB call's: the strong
// call's leakage lifts the weak call's bins, the nearest most, yet every word
// of both calls is found, each on its own channel only.
TEST(DemodScenes, WeakCallBesideAStrongOne) {
    alegen::SceneSpec setup = sceneSpec(48000, 7100000, 5);
    setup.seed = 4040;
    const auto channels = channelsAround(setup.centreHz, 24000, false);
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7096000), 7096000, 0.2, shortCall("LOUD", "STN", 6), 40, -20));
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7099500), 7099500, 0.5, shortCall("WEAK", "ONE", 2), 0, -40));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels)));
}

// Three 8 dB calls 2 kHz from a +40 dB scanning call, each ending with a DATA
// word padded with @ (B@@, A@@, K@@), whose tones lie on few tones as a
// clipping product's do: each padded word is read (not taken for the strong
// call's product).
TEST(DemodScenes, PaddedWordsBesideAFarStrongerCall) {
    struct Case {
        uint64_t seed;
        double strongOffsetHz;
        double weakOffsetHz;
    };
    for (const Case &t : {Case{12567480, -20, -30}, Case{33722738, -18, 4}}) {
        SCOPED_TRACE(t.seed);
        alegen::SceneSpec setup = sceneSpec(48000, 7100000, 9);
        setup.seed = t.seed;
        const auto channels = channelsAround(setup.centreHz, 24000, false);
        setup.transmissions.push_back(transmission(indexOf(channels, 7096000), 7096000, 0.2,
                                                   shortCall("LOUD", "STN", 20), 40, t.strongOffsetHz));
        const int64_t weak = indexOf(channels, 7094000);
        const char *const froms[] = {"XYZB", "QRSA", "TUVK"};
        const char *const tos[] = {"AB1", "CD2", "EF3"};
        for (int i = 0; i < 3; ++i)
            setup.transmissions.push_back(
                transmission(weak, 7094000, 0.5 + 3 * i, shortCall(tos[i], froms[i], 2), 8, t.weakOffsetHz));
        alegen::SceneGenerator gen(setup);
        std::vector<alegen::TruthWord> padded = gen.truth();
        std::erase_if(padded, [&](const alegen::TruthWord &w) {
            return w.channel != weak || w.text().find('@') == std::string::npos;
        });
        ASSERT_EQ(padded.size(), 3u);
        const auto m =
            alebench::matchWords(padded, runScene(gen, paramsFor(setup, channels)), setup.sampleRate);
        EXPECT_EQ(m.found, 3) << m.report;
    }
}

// A +40 dB scanning call holding the whole 24 s recording, 0 dB calls 3 kHz
// above it (starting 8 s after it) and 3.5 kHz below it (starting with it),
// same sideband: its leakage fills their bins for as long as it lasts, yet
// every word of all three is found, each on its own channel only.
TEST(DemodScenes, WeakCallsBesideAStrongCallThatLasts) {
    alegen::SceneSpec setup = sceneSpec(48000, 7100000, 24);
    setup.seed = 4141;
    const auto channels = channelsAround(setup.centreHz, 24000, false);
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7096000), 7096000, 0.3, shortCall("LONG", "SCN", 52), 40, 20));
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7092500), 7092500, 0.3, shortCall("WITH", "HER", 2), 0, 15));
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7099000), 7099000, 8.0, shortCall("LATE", "ONE", 2), 0, -30));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels)));
}

// Long scanning calls at -8.5 dB: inside a word sent again and again, a
// window 15 symbols late has three agreeing copies that decode with two
// corrections to another word (TO 1IF read so is FROM L21). A detector that
// took such a window, when its own grid's first words were lost in the
// noise, reported the other word for the rest of the call. Each seed gave
// such words before; now none, and the calls' words are found.
TEST(DemodScenes, ALongScanningCallIsNotReadOffItsWordGrid) {
    for (uint64_t seed : {51, 64, 78, 116, 122}) {
        SCOPED_TRACE(seed);
        alegen::SceneSpec setup = sceneSpec(48000, 7100000, 9);
        setup.seed = seed;
        const auto channels = channelsAround(setup.centreHz, 20000, false);
        const struct {
            double dial;
            const char *to;
        } calls[] = {{7085000, "1IF"}, {7092500, "BQL"}, {-7104000, "1ES"}, {-7111500, "VVG"}};
        for (size_t i = 0; i < std::size(calls); ++i)
            setup.transmissions.push_back(
                transmission(indexOf(channels, calls[i].dial), calls[i].dial, 0.3 + 0.1 * double(i),
                             shortCall(calls[i].to, "ABC", 12), -8.5, 20 - 10 * double(i)));
        alegen::SceneGenerator gen(setup);
        const auto m =
            alebench::matchWords(gen.truth(), runScene(gen, paramsFor(setup, channels)), setup.sampleRate);
        EXPECT_EQ(m.wrong, 0) << m.report;
        EXPECT_GE(m.found, int(gen.truth().size()) * 9 / 10) << m.report;
    }
}

// Two scanning calls and two soundings at 15 dB, both sidebands (96 kS/s,
// the channel list a first start makes). After the last word of the
// sounding TWAS EVA the detector, still locked, reads the noise where the
// next word would be: once it gave a DATA word of control characters that
// fitted well enough, taken as the extension of the address EVA. A DATA or
// REP word after an address extends it and holds address characters only.
TEST(DemodScenes, NoAddressExtensionReadFromTheNoiseAfterACall) {
    alegen::SceneSpec setup = sceneSpec(96000, 7000000, 16);
    setup.startUnix = 1700000000;
    setup.seed = 1700000000;
    const auto channels = channelsAround(setup.centreHz, 38400, false);
    const struct {
        double dial;
        double start;
        std::vector<uint32_t> words;
    } calls[] = {{7010000, 0.54, shortCall("AVA", "BVA", 3)},
                 {-6985500, 1.54, shortCall("CVA", "DVA", 3)},
                 {7023500, 2.716, alegen::soundingWords("EVA", 3, false)},
                 {-6970000, 2.716, alegen::soundingWords("FVA", 3, false)}};
    for (const auto &c : calls)
        setup.transmissions.push_back(transmission(indexOf(channels, c.dial), c.dial, c.start, c.words, 15));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels, 4096), 0, 2));
}

// Words whose characters no word in their place may hold are refused,
// wherever they stand and however often they are sent: address words and
// the DATA and REP words that extend an address hold the 38 address
// characters; a CMD word led by one of the 64 message characters starts
// message text, continued by DATA and REP words of those 64; any 7-bit code
// only in words that continue a command led by a lower-case letter (one that
// carries data). Every other word sent is found as usual.
struct PlaceCase {
    const char *name;
    std::vector<uint32_t> words; // sent back to back
    std::vector<size_t> refused; // indexes of the words that must not be reported
};

void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }

class CharactersOfTheirPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CharactersOfTheirPlace, OnlyWordsThatFitTheirPlaceAreReported) {
    const PlaceCase &c = GetParam();
    alegen::SceneSpec setup =
        sceneSpec(48000, 7100000, std::ceil(0.4 + 0.392 * double(c.words.size()) + 0.5));
    setup.seed = 4400 + c.words.size();
    const auto channels = channelsAround(setup.centreHz, 24000, false);
    setup.transmissions.push_back(transmission(indexOf(channels, 7095500), 7095500, 0.4, c.words, 15, 12));
    alegen::SceneGenerator gen(setup);
    const auto words = runScene(gen, paramsFor(setup, channels));
    std::vector<alegen::TruthWord> expected;
    for (size_t i = 0; i < gen.truth().size(); ++i)
        if (std::find(c.refused.begin(), c.refused.end(), i) == c.refused.end())
            expected.push_back(gen.truth()[i]);
    ASSERT_EQ(gen.truth().size(), c.words.size());
    const auto m = alebench::matchWords(expected, words, setup.sampleRate);
    EXPECT_EQ(m.missed, 0) << m.report;
    EXPECT_EQ(m.wrong, 0) << m.report;
}

namespace place {
using namespace aledec::codec;
constexpr uint32_t kToAbc = packWord(TO, 'A', 'B', 'C');
constexpr uint32_t kTwasEva = packWord(TWAS, 'E', 'V', 'A');
constexpr uint32_t kTisXyz = packWord(TIS, 'X', 'Y', 'Z');
constexpr uint32_t kDataDef = packWord(DATA, 'D', 'E', 'F');
constexpr uint32_t kDataNuls = packWord(DATA, 0, 0, 0);
constexpr uint32_t kRepControls = packWord(REP, 0x08, 0x0A, 0x0D);
constexpr uint32_t kAmd = packWord(CMD, 'H', 'I', ' ');
constexpr uint32_t kAmdText = packWord(DATA, '#', '+', '_');
constexpr uint32_t kLqa = packWord(CMD, 'a', 0x1D, 0x05);
constexpr uint32_t kCmdControl = packWord(CMD, 0x01, 'A', 'B');
constexpr uint32_t kAmdOther = packWord(CMD, 'H', 0x00, 'i');
} // namespace place

INSTANTIATE_TEST_SUITE_P(
    Words, CharactersOfTheirPlace,
    ::testing::Values(
        // The sounding's address extended by three NULs, sent once and sent again.
        PlaceCase{
            "AfterAnAddress", {place::kTwasEva, place::kTwasEva, place::kTwasEva, place::kDataNuls}, {3}},
        PlaceCase{"AfterAnAddressRepeated",
                  {place::kTwasEva, place::kDataNuls, place::kTwasEva, place::kDataNuls, place::kTwasEva,
                   place::kDataNuls},
                  {1, 3, 5}},
        // A backspace, a line feed and a carriage return after the refused word.
        PlaceCase{"AfterARefusedWord",
                  {place::kToAbc, place::kToAbc, place::kToAbc, place::kDataNuls, place::kRepControls,
                   place::kTisXyz, place::kDataDef},
                  {3, 4}},
        // A lost word leaves a gap: its neighbours tell nothing of the next one.
        PlaceCase{"AtTheStart", {place::kDataNuls, place::kToAbc, place::kToAbc, place::kToAbc}, {0}},
        // Message text is of the 64 message characters.
        PlaceCase{"AfterAMessageCommand",
                  {place::kToAbc, place::kToAbc, place::kToAbc, place::kAmd, place::kAmdText,
                   place::kDataNuls, place::kTisXyz, place::kDataDef},
                  {5}},
        PlaceCase{"CommandLedByAControlCode",
                  {place::kToAbc, place::kToAbc, place::kToAbc, place::kCmdControl, place::kTisXyz,
                   place::kDataDef},
                  {3}},
        PlaceCase{
            "MessageCommandWithOtherCharacters",
            {place::kToAbc, place::kToAbc, place::kToAbc, place::kAmdOther, place::kTisXyz, place::kDataDef},
            {3}},
        // What a data command carries is any 7-bit code.
        PlaceCase{"AfterADataCommand",
                  {place::kToAbc, place::kToAbc, place::kToAbc, place::kLqa, place::kDataNuls,
                   place::kRepControls, place::kTisXyz, place::kDataDef},
                  {}}),
    [](const auto &info) { return std::string(info.param.name); });

// On a 100 Hz channel list a call whose carrier lies 42 to 47 Hz off its
// dial is still nearer to it than to the next channel: every word of a long
// call goes there, though one word's measured offset alone may fall on the
// other side of the boundary. Its tones read in reverse by the other
// sideband's detectors a few bins away (a channel 3.8 kHz above it) invent
// no word there either.
struct BoundaryCase {
    double offsetHz;
    double snrDb;
};

class CarrierNearAChannelBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(CarrierNearAChannelBoundary, EveryWordGoesToTheNearestChannel) {
    alegen::SceneSpec setup = sceneSpec(48000, 7100000, 12);
    setup.seed = 77 + uint64_t(GetParam().offsetHz * 10 + 1000);
    const auto channels = channelsAround(setup.centreHz, 20000, true);
    setup.transmissions.push_back(transmission(indexOf(channels, 7101300), 7101300, 0.3,
                                               shortCall("K7ABC", "W1XYZ", 20), GetParam().snrDb,
                                               GetParam().offsetHz));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels), 0, 2));
}

INSTANTIATE_TEST_SUITE_P(Offsets, CarrierNearAChannelBoundary,
                         ::testing::Values(BoundaryCase{44, 10}, BoundaryCase{47, 10}, BoundaryCase{-44, 10},
                                           BoundaryCase{-46, 10}, BoundaryCase{-47, 10}, BoundaryCase{42, 0},
                                           BoundaryCase{46, 0}, BoundaryCase{47, 0}),
                         [](const auto &info) {
                             return (info.param.offsetHz < 0 ? "Minus" : "Plus") +
                                    std::to_string(int(std::fabs(info.param.offsetHz))) + "At" +
                                    std::to_string(int(info.param.snrDb)) + "dB";
                         });

struct SettingsCase {
    int64_t windowType;
    int64_t toneType;
};

class EverySetting : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(EverySetting, DecodesACleanCall) {
    alegen::SceneSpec setup;
    setup.sampleRate = 48000;
    setup.centreHz = 7100000;
    setup.seconds = 3;
    const auto channels = channelsAround(setup.centreHz, 24000, false);
    setup.transmissions.push_back(
        transmission(indexOf(channels, -7090500), -7090500, 0.2, shortCall("SET", "TST"), 6, 15));
    alegen::SceneGenerator gen(setup);
    auto params = paramsFor(setup, channels, 2048, GetParam().windowType);
    expectExactly(gen, runScene(gen, params, GetParam().toneType));
}

INSTANTIATE_TEST_SUITE_P(WindowsAndToneTypes, EverySetting,
                         ::testing::Values(SettingsCase{0, 0}, SettingsCase{1, 0}, SettingsCase{2, 0},
                                           SettingsCase{3, 0}, SettingsCase{4, 0}, SettingsCase{5, 0},
                                           SettingsCase{6, 0}, SettingsCase{0, 1}, SettingsCase{0, 2},
                                           SettingsCase{0, 3}, SettingsCase{0, 4}, SettingsCase{0, 5},
                                           SettingsCase{99, 99}));

TEST(DemodScenes, CoarseFrequencyResolutionStillDecodes) {
    alegen::SceneSpec setup;
    setup.sampleRate = 48000;
    setup.centreHz = 7100000;
    setup.seconds = 3;
    const auto channels = channelsAround(setup.centreHz, 24000, false);
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7105000), 7105000, 0.2, shortCall("LOW", "RES"), 10));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels, 256)));
}

TEST(DemodScenes, TenMinutesOfNoiseGiveNoWord) {
    alegen::SceneSpec setup;
    setup.sampleRate = 48000;
    setup.centreHz = 7100000;
    setup.seconds = 600;
    setup.seed = 4242;
    alegen::SceneGenerator gen(setup);
    const auto words = runScene(gen, paramsFor(setup, channelsAround(setup.centreHz, 24000, true)), 0, 4);
    std::string report;
    for (const auto &w : words)
        report += alebench::describeWord(w, setup.sampleRate) + "\n";
    EXPECT_TRUE(words.empty()) << report;
}

// A receiver unplugged or muted, a recorder writing zeros, a level below the
// sample format's step: nothing to decode, and a call after a silent stretch
// is found as on noise.
struct DegenerateCase {
    const char *name;
    bool noise;
    double constantDb; // a constant value (a carrier at the centre) this far above the noise; 0: none
    float gain;        // of the samples before they are encoded
    alerec::SampleFormat format;
    bool callAfterSilence; // silent for 8 s, then noise and a call
};

class DegenerateRecording : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(DegenerateRecording, DecodesOnlyTheCallsSent) {
    const DegenerateCase &c = GetParam();
    alegen::SceneSpec setup = sceneSpec(48000, 7100000, 14);
    setup.noise = c.noise;
    setup.seed = 77;
    if (c.constantDb > 0)
        setup.carriers.push_back({setup.centreHz, c.constantDb});
    const auto channels = channelsAround(setup.centreHz, 19000, true);
    if (c.callAfterSilence) {
        setup.silences.push_back({0, 8});
        setup.transmissions.push_back(
            transmission(indexOf(channels, 7095000), 7095000, 8.02, shortCall("QUIET", "AGAIN", 2), 0));
        setup.transmissions.push_back(
            transmission(indexOf(channels, -7110500), -7110500, 8.3, shortCall("GAP", "END", 2), 0));
    }
    alegen::SceneGenerator gen(setup);
    const auto words = runSceneEncoded(gen, paramsFor(setup, channels), c.format, c.gain);
    const auto m = alebench::matchWords(gen.truth(), words, setup.sampleRate);
    EXPECT_EQ(m.wrong, 0) << m.report;
    EXPECT_EQ(m.missed, 0) << m.report;
    EXPECT_EQ(c.callAfterSilence, !gen.truth().empty());
}

// 0.3 of a 16-bit step (RMS): mostly zeros, now and then one step; 1e-20 of
// full scale in float32: energies far below the smallest normal float.
constexpr float kSubStep = 0.3f / (alegen::SceneGenerator::kNoiseRms * 32767.0f);
constexpr float kTiny = 1e-20f / alegen::SceneGenerator::kNoiseRms;

INSTANTIATE_TEST_SUITE_P(
    DemodScenes, DegenerateRecording,
    ::testing::Values(DegenerateCase{"zeros", false, 0, 1, alerec::SampleFormat::Int16, false},
                      DegenerateCase{"zeros_float", false, 0, 1, alerec::SampleFormat::Float32, false},
                      DegenerateCase{"constant", false, 40, 1, alerec::SampleFormat::Int16, false},
                      DegenerateCase{"below_one_step", true, 0, kSubStep, alerec::SampleFormat::Int16, false},
                      DegenerateCase{"tiny_float", true, 0, kTiny, alerec::SampleFormat::Float32, false},
                      DegenerateCase{"call_after_silence", true, 0, 1, alerec::SampleFormat::Int16, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Both sidebands, every 500 Hz over 80 % of a 192 kS/s recording at 7.1 MHz.
std::vector<double> clippingSceneChannels() {
    std::vector<double> channels;
    for (double f = 7024000; f < 7176000; f += 500) {
        channels.push_back(-f);
        channels.push_back(f);
    }
    return channels;
}

// 11 s at 192 kS/s whose converter clips at full scale, with a scanning call
// on 7110 kHz (its tones offsetHz off) `overdrive` times past it.
alegen::SceneSpec clippedCallScene(uint64_t seed, double overdrive, double offsetHz) {
    alegen::SceneSpec setup = sceneSpec(192000, 7100000, 11);
    setup.seed = seed;
    setup.clipLevel = 1.0;
    alegen::Transmission strong = transmission(indexOf(clippingSceneChannels(), 7110000), 7110000, 0.5,
                                               shortCall("KQ7", "HNW", 22), 0, offsetHz);
    strong.snrDb = alegen::snrDbForAmplitude(setup.sampleRate, overdrive);
    setup.transmissions.push_back(strong);
    return setup;
}

// A strong scanning call that drives the converter past full scale (I and Q
// each clipped, 16-bit and float): its clipping products across the band
// give no word, a call elsewhere and the clipped call itself are decoded.
struct ClippedCase {
    const char *name;
    double overdrive; // the strong call's amplitude over full scale
    alerec::SampleFormat format;
};

class ClippedRecording : public ::testing::TestWithParam<ClippedCase> {};

TEST_P(ClippedRecording, ItsProductsGiveNoWord) {
    const ClippedCase &c = GetParam();
    const std::vector<double> channels = clippingSceneChannels();
    alegen::SceneSpec setup = clippedCallScene(31, c.overdrive, 17);
    setup.transmissions.push_back(
        transmission(indexOf(channels, 7085000), 7085000, 2.0, shortCall("WEAK", "ONE", 2), 10, -23));
    alegen::SceneGenerator gen(setup);
    const auto words = runSceneEncoded(gen, paramsFor(setup, channels, 4096), c.format, 1.0f, 4);
    const auto m = alebench::matchWords(gen.truth(), words, setup.sampleRate);
    EXPECT_EQ(m.wrong, 0) << m.report;
    EXPECT_EQ(m.missed, 0) << m.report;
}

INSTANTIATE_TEST_SUITE_P(DemodScenes, ClippedRecording,
                         ::testing::Values(ClippedCase{"s16_1_4x", 1.4, alerec::SampleFormat::Int16},
                                           ClippedCase{"f32_3x", 3.0, alerec::SampleFormat::Float32},
                                           ClippedCase{"s16_2x", 2.0, alerec::SampleFormat::Int16},
                                           ClippedCase{"s16_6x", 6.0, alerec::SampleFormat::Int16}),
                         [](const auto &info) { return std::string(info.param.name); });

// A steady carrier twice full scale 12 kHz from the centre: clipped, it
// mirrors each weak call about itself and about its negative (read on the
// other sideband) and puts copies 48 kHz on, each decoded nearly as well as
// the call; every call is reported once, on its own channel. Beside the
// carrier's third harmonic (36 kHz below the centre) an image fits its tones
// better than the call it mirrors.
struct ClippedCarrierCase {
    const char *name;
    double dialA;
    double dialB;
};

class ClippedCarrier : public ::testing::TestWithParam<ClippedCarrierCase> {};

TEST_P(ClippedCarrier, ItsImagesGiveNoWord) {
    const ClippedCarrierCase &c = GetParam();
    alegen::SceneSpec setup = sceneSpec(192000, 7100000, 8);
    setup.seed = 52;
    setup.clipLevel = 1.0;
    setup.carriers.push_back({7112000, alegen::snrDbForAmplitude(setup.sampleRate, 2.0)});
    const std::vector<double> channels = clippingSceneChannels();
    setup.transmissions.push_back(
        transmission(indexOf(channels, c.dialA), c.dialA, 0.5, shortCall("AB1", "XY2", 4), 10, 7));
    setup.transmissions.push_back(
        transmission(indexOf(channels, c.dialB), c.dialB, 2.0, shortCall("CD3", "ZW4", 4), 10, -11));
    alegen::SceneGenerator gen(setup);
    const auto words =
        runSceneEncoded(gen, paramsFor(setup, channels, 4096), alerec::SampleFormat::Int16, 1.0f, 4);
    const auto m = alebench::matchWords(gen.truth(), words, setup.sampleRate);
    EXPECT_EQ(m.wrong, 0) << m.report;
    EXPECT_EQ(m.missed, 0) << m.report;
}

INSTANTIATE_TEST_SUITE_P(DemodScenes, ClippedCarrier,
                         ::testing::Values(ClippedCarrierCase{"clear_of_harmonics", 7120000, -7097000},
                                           ClippedCarrierCase{"image_by_the_third_harmonic", 7109000,
                                                              -7071000}),
                         [](const auto &info) { return std::string(info.param.name); });

// A weak call 8.5 kHz from a call clipped at 3 times full scale, whose
// leakage (and its products') fills the band: it is found, and found the same
// whichever channels the list holds besides it (here the band's list, and
// the same without its lowest channel pair, which moves the lowest bin read
// by half a block of the floor).
class ClippedNeighbour : public ::testing::TestWithParam<alerec::SampleFormat> {};

TEST_P(ClippedNeighbour, FoundWhateverTheListHolds) {
    const std::vector<double> channels = clippingSceneChannels();
    alegen::SceneSpec setup = clippedCallScene(37, 3.0, 10);
    const double dial = 7118500;
    const int64_t weak = indexOf(channels, dial);
    setup.transmissions.push_back(transmission(weak, dial, 2.0, shortCall("WEAK", "ONE", 12), 6.9, -22.75));
    alegen::SceneGenerator gen(setup);
    std::vector<alegen::TruthWord> sent = gen.truth();
    std::erase_if(sent, [&](const alegen::TruthWord &t) { return t.channel != weak; });
    std::vector<bool> firstHits;
    for (const int64_t dropped : {0, 2}) {
        const std::vector<double> listed(channels.begin() + dropped, channels.end());
        auto words = runSceneEncoded(gen, paramsFor(setup, listed, 8192), GetParam(), 1.0f, 4);
        for (aledec::DecodedWord &w : words)
            w.channel += dropped;
        const auto m = alebench::matchWords(sent, words, setup.sampleRate);
        EXPECT_GE(m.found, int(sent.size()) - 1) << "without " << dropped << " channels:\n" << m.report;
        if (firstHits.empty())
            firstHits = m.hits;
        else
            EXPECT_EQ(m.hits, firstHits) << "without " << dropped << " channels:\n" << m.report;
    }
}

INSTANTIATE_TEST_SUITE_P(DemodScenes, ClippedNeighbour,
                         ::testing::Values(alerec::SampleFormat::Int16, alerec::SampleFormat::Float32),
                         [](const auto &info) { return std::string(alerec::formatName(info.param)); });

// A 5 dB call 10 kHz above a call clipped at 1.4 times full scale in
// float32, 60 dB above the quiet level: that call's leakage lit the weak
// call's tones nearest it (8.25 to 10 kHz away) where it sent none, and
// words were lost (4, 3 and 6 of 13 in these scenes). Every word
// of it is read, and no word nobody sent.
TEST(DemodScenes, ACallTenKilohertzFromACallClippedInFloatIsReadWhole) {
    struct Case {
        uint64_t seed;
        double strongOffsetHz;
        double snrDb;
        double offsetHz;
    };
    const Case cases[] = {
        {1, -33.668, 5.452, -2.423}, {3, 31.768, 5.230, 8.410}, {31, -32.236, 4.592, 8.261}};
    const std::vector<double> channels = clippingSceneChannels();
    const double dial = 7120000;
    const int64_t weak = indexOf(channels, dial);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        alegen::SceneSpec setup = clippedCallScene(c.seed, 1.4, c.strongOffsetHz);
        setup.transmissions.push_back(
            transmission(weak, dial, 1.0, shortCall("WEAK", "ONE", 8), c.snrDb, c.offsetHz));
        alegen::SceneGenerator gen(setup);
        std::vector<alegen::TruthWord> sent = gen.truth();
        std::erase_if(sent, [&](const alegen::TruthWord &t) { return t.channel != weak; });
        const auto words =
            runSceneEncoded(gen, paramsFor(setup, channels, 8192), alerec::SampleFormat::Float32, 1.0f, 4);
        EXPECT_EQ(alebench::matchWords(gen.truth(), words, setup.sampleRate).wrong, 0);
        const auto m = alebench::matchWords(sent, words, setup.sampleRate);
        EXPECT_EQ(m.found, int(sent.size())) << m.report;
    }
}

// A converter whose rails lie at 0.7 of full scale, its samples tuned
// 1,234.5 Hz after it (so that none lies at the rails), with a scanning call
// 1.4 times over those rails and a weak call elsewhere in the band: the
// clipped call's products read as words nobody sent, again and again (SHN,
// 4MK, KJ?), where the recording's rails cannot tell that it clipped. None is
// reported, and both calls are read whole.
TEST(DemodScenes, NoWordFromTheProductsOfACallClippedBelowFullScale) {
    struct Case {
        uint64_t seed;
        double strongDial;
        double strongOffsetHz;
        double weakDial;
        double weakSnrDb;
        double weakOffsetHz;
    };
    const Case cases[] = {
        {126704, -7090000, -6, 7106000, 6, -7},
        {150461, 7110000, -9, 7051500, 9, -4},
        {1235364, -7090000, -6, -7056000, 6, 13},
    };
    const std::vector<double> channels = clippingSceneChannels();
    for (const Case &t : cases) {
        SCOPED_TRACE(t.seed);
        alegen::SceneSpec setup = sceneSpec(192000, 7100000, 14);
        setup.seed = t.seed;
        setup.clipLevel = 0.7;
        setup.tunedAfterClipHz = 1234.5;
        alegen::Transmission strong = transmission(indexOf(channels, t.strongDial), t.strongDial, 0.5,
                                                   shortCall("KQ7", "HNW", 30), 0, t.strongOffsetHz);
        strong.snrDb = alegen::snrDbForAmplitude(setup.sampleRate, 1.4 * setup.clipLevel);
        setup.transmissions.push_back(strong);
        setup.transmissions.push_back(transmission(indexOf(channels, t.weakDial), t.weakDial, 2.0,
                                                   shortCall("WEAK", "ONE", 12), t.weakSnrDb,
                                                   t.weakOffsetHz));
        alegen::SceneGenerator gen(setup);
        expectExactly(gen, runSceneEncoded(gen, paramsFor(setup, channels, 8192), alerec::SampleFormat::Int16,
                                           1.0f, 4));
    }
}

TEST(DemodScenes, CancelledBlockReportsNothing) {
    alegen::SceneSpec setup;
    setup.sampleRate = 48000;
    setup.centreHz = 7100000;
    setup.seconds = 3;
    setup.transmissions.push_back(transmission(1, 7095000, 0.2, shortCall("ABC", "XYZ"), 10));
    alegen::SceneGenerator gen(setup);
    auto demod = aledec::makeDemodulator();
    demod->start(paramsFor(setup, {7090000, 7095000}));
    aledec::CancelToken cancel;
    cancel.cancel();
    std::vector<std::complex<float>> block(48000);
    std::vector<aledec::DecodedWord> words;
    for (size_t n = gen.fill(block); n > 0; n = gen.fill(block))
        demod->process(std::span(block.data(), n), {}, threadedFor(2), cancel, words);
    EXPECT_TRUE(words.empty());
}

TEST(DemodScenes, DamagedSamplesDoNotHurt) {
    aledec::RecordingParams params;
    params.sampleRate = 48000;
    params.centreHz = 7100000;
    params.channels = {7090000, -7095000, 7100000};
    params.fftLength = 2048;
    auto demod = aledec::makeDemodulator();
    demod->start(params);
    std::vector<std::complex<float>> block(48000);
    for (size_t i = 0; i < block.size(); ++i) {
        const float v = (i % 3 == 0) ? NAN : (i % 3 == 1 ? INFINITY : -3.4e38f);
        block[i] = {v, -v};
    }
    std::vector<aledec::DecodedWord> words;
    aledec::CancelToken cancel;
    for (int b = 0; b < 3; ++b)
        demod->process(block, {}, threadedFor(1), cancel, words);
    EXPECT_TRUE(words.empty());
}

} // namespace

namespace {

TEST(DemodScenes, FullSizeChannelListIsServed) {
    alegen::SceneSpec setup;
    setup.sampleRate = 96000;
    setup.centreHz = 7100000;
    setup.seconds = 3;
    // 999,999 entries: every 100 Hz of the band on both sidebands, then repeats
    // of the same frequencies and far out-of-band channels.
    std::vector<double> channels;
    for (double f = 7060000; f <= 7140000; f += 100) {
        channels.push_back(-f);
        channels.push_back(f);
    }
    const size_t distinct = channels.size();
    while (channels.size() < 999999)
        channels.push_back(channels.size() % 3 == 0 ? 30000000.0 : channels[channels.size() % distinct]);
    const int64_t channel = indexOf(channels, 7123400);
    setup.transmissions.push_back(transmission(channel, 7123400, 0.3, shortCall("BIG", "LST"), 8));
    alegen::SceneGenerator gen(setup);
    expectExactly(gen, runScene(gen, paramsFor(setup, channels), 0, 4));
}

} // namespace

// A 10 dB scanning call whose dial lies 200 to 300 Hz off the x.0/x.5 kHz
// grid (192 kS/s, 16-bit, channels on both sidebands): no detector's tones lie
// on its tones, so it is read a tone step off on its channel, or reversed
// across a channel of the other sideband, or three quarters of a step off,
// or three steps off on the channel beside it, and such readings decode to
// words nobody sent (LFC's read as LLJ, FIJ's as E9N, 5V8's as 2J1, 2WO's as
// 2TB, MYB's as 6NM, II0's reversed as 66O with no correction). None is
// reported; the call's own words may be, on its channel or the one beside it.
TEST(DemodScenes, NoWordNobodySentReadFromACallOffTheGrid) {
    struct Case {
        const char *what;
        double centreHz;
        uint64_t seed;
        double seconds;
        double dial;
        double offsetHz;
        double start;
        const char *to;
        const char *from;
        int scanWords;
    };
    const Case cases[] = {
        {"a tone step off", 8912300, 9377189003141743840ull, 17, -8951780, 25.0, 2.0, "LFCEM", "X2I6", 18},
        {"reversed across an LSB channel, 175 Hz off its own", 7100000, 8583552833961133017ull, 19, 7129850,
         -25.1, 0.5, "FIJS", "JWYND0", 11},
        {"reversed across an LSB channel, 206 Hz off its own", 4381700, 8330749847359142634ull, 17, 4360290,
         4.0, 0.5, "5V8", "31YIB0", 12},
        {"0.75 of a tone step off", 16814900, 1042241198146870934ull, 18, -16807730, 41.5, 5.0, "2WO",
         "LY6P3", 17},
        {"three tone steps off the channel beside its own", 8912300, 1125, 17, 8892275, -29.0, 2.0, "MYBRAR",
         "XCQZOZ", 15},
        {"reversed across an LSB channel, read there with no correction", 8912300, 1000, 17, 8890241, -1.0,
         2.0, "II0GSH", "04G831", 18},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        alegen::SceneSpec setup = sceneSpec(192000, t.centreHz, t.seconds);
        setup.seed = t.seed;
        const auto channels = channelsAround(setup.centreHz, 76800, false);
        // Counted on the listed channel nearest its tones.
        const double heard = std::fabs(t.dial) + (t.dial > 0 ? t.offsetHz : -t.offsetHz);
        const double nearest = std::copysign(std::round(heard / 500) * 500, t.dial);
        setup.transmissions.push_back(transmission(indexOf(channels, nearest), t.dial, t.start,
                                                   shortCall(t.to, t.from, t.scanWords), 10, t.offsetHz));
        alegen::SceneGenerator gen(setup);
        const auto m = alebench::matchWords(
            gen.truth(), runSceneEncoded(gen, paramsFor(setup, channels, 8192), alerec::SampleFormat::Int16),
            setup.sampleRate);
        EXPECT_EQ(m.wrong - m.misplaced, 0) << m.report;
    }
}
