/*
 * Checks how search parameters and a frequency band become the list of channels to decode, and how
 * that list is counted, stored and described. Channels lie on a grid that starts at the low edge
 * and moves in 1000 Hz steps, with up to ten sub-steps of 100 Hz at each point; LSB channels are
 * stored as negative frequencies and USB as positive. The tests turn a compact Setup into
 * parameters, build the list and compare it with literal values or with a slow reference. A list
 * lives in a shared block that ends in 0.0, so the checks cover the block as well as the entries.
 * The count and summary functions are held to the same results.
 */
#include "search/FrequencyList.h"

#include "core/DecodeArea.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace ale {
namespace {

// Parameters in a short form for designated initializers. Steps are indices from 0 to 9, where 5
// means 500 Hz; the single frequencies and the bands are in kHz, and both band edges belong to the
// band.
struct Setup {
    bool lsb = false;
    bool usb = false;
    std::vector<int> steps{};
    std::vector<int64_t> include{};
    std::vector<int64_t> exclude{};
    std::vector<std::pair<int64_t, int64_t>> includeBands{};
    std::vector<std::pair<int64_t, int64_t>> excludeBands{};
};

// The step numbers index freqSteps directly, so they must stay within 0 to 9. A band is split over
// two parallel vectors, and its edges belong together through their shared position.
SearchParametersClass makeParams(const Setup &setup) {
    SearchParametersClass p;
    p.doLSB = setup.lsb;
    p.doUSB = setup.usb;
    for (int s : setup.steps)
        p.freqSteps[static_cast<std::size_t>(s)] = true;
    p.includeFreq = setup.include;
    p.excludeFreq = setup.exclude;
    for (auto [low, high] : setup.includeBands) {
        p.includesLowFreq.push_back(low);
        p.includesHighFreq.push_back(high);
    }
    for (auto [low, high] : setup.excludeBands) {
        p.excludesLowFreq.push_back(low);
        p.excludesHighFreq.push_back(high);
    }
    return p;
}

// MakeFrequencyList for the tests that do not look at the decode area.
FrequencyList makeList(const SearchParametersClass &params, int64_t low, int64_t high) {
    RecordingDecodeArea area;
    return MakeFrequencyList(params, low, high, area);
}

std::vector<double> listOf(const FrequencyList &list) {
    return {list.entries().begin(), list.entries().end()};
}

// Every built list has its entries and 0.0 right after them, in a block of
// just those slots (never more than the decoder library reads).
void expectWellFormed(const FrequencyList &list) {
    ASSERT_FALSE(list.isNil());
    ASSERT_EQ(list.block()->size(), static_cast<std::size_t>(list.numberOfFrequencyEntries() + 1));
    ASSERT_LE(list.block()->size(), static_cast<std::size_t>(FrequencyList::kSlots));
    EXPECT_EQ((*list.block())[static_cast<std::size_t>(list.numberOfFrequencyEntries())], 0.0);
    for (double v : list.entries())
        EXPECT_NE(v, 0.0);
}

struct ListCase {
    const char *name;
    Setup setup;
    int64_t low;
    int64_t high;
    std::vector<double> expected;
};

class MakeFrequencyListTest : public ::testing::TestWithParam<ListCase> {};

// The order is part of the contract: rising grid points, then rising sub-steps, and for one
// frequency the LSB entry before the USB entry.
TEST_P(MakeFrequencyListTest, BuildsTheChannelsInOrder) {
    const ListCase &c = GetParam();
    const FrequencyList list = makeList(makeParams(c.setup), c.low, c.high);
    expectWellFormed(list);
    EXPECT_EQ(list.numberOfFrequencyEntries(), static_cast<int64_t>(c.expected.size()));
    EXPECT_EQ(listOf(list), c.expected);
}

// Two sidebands and two sub-steps make four entries per grid point, so 7000 to 7002 kHz gives
// twelve.
const Setup kBoth05{.lsb = true, .usb = true, .steps = {0, 5}};
const Setup kUsb0{.usb = true, .steps = {0}};
const Setup kUsbAllSteps{.usb = true, .steps = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};

// The rows fix which rule wins. A single kHz beats a band, whether it is included or excluded, and
// an excluded band beats an included one. Included bands shut out everything outside them, even a
// reversed band that holds nothing, whereas a single included kHz alone shuts out nothing.
// Sub-steps may pass the high edge by up to 900 Hz. With -3000 to 0 and steps 0 and 5, the one
// positive frequency is 0 + 500, hence -500 and 500.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeFrequencyListTest,
    ::testing::Values(
        ListCase{"BothSidebandsSteps0And5",
                 kBoth05,
                 7000000,
                 7002000,
                 {-7000000, 7000000, -7000500, 7000500, -7001000, 7001000, -7001500, 7001500, -7002000,
                  7002000, -7002500, 7002500}},
        ListCase{"UsbOnly",
                 {.usb = true, .steps = {0, 5}},
                 7000000,
                 7002000,
                 {7000000, 7000500, 7001000, 7001500, 7002000, 7002500}},
        ListCase{"LsbOnly",
                 {.lsb = true, .steps = {0, 5}},
                 7000000,
                 7002000,
                 {-7000000, -7000500, -7001000, -7001500, -7002000, -7002500}},
        ListCase{"NoSideband", {.steps = {0, 5}}, 7000000, 7002000, {}},
        ListCase{"NoStep", {.lsb = true, .usb = true}, 7000000, 7002000, {}},
        ListCase{"LowEqualsHigh",
                 kUsbAllSteps,
                 7000000,
                 7000000,
                 {7000000, 7000100, 7000200, 7000300, 7000400, 7000500, 7000600, 7000700, 7000800, 7000900}},
        ListCase{"LowAboveHigh", kBoth05, 7002000, 7000000, {}},
        ListCase{"ExcludedKhzInsideIncludedBand",
                 {.usb = true, .steps = {0, 5}, .exclude = {7001}, .includeBands = {{7000, 7002}}},
                 7000000,
                 7002000,
                 {7000000, 7000500, 7002000, 7002500}},
        ListCase{"IncludedKhzInsideExcludedBand",
                 {.usb = true, .steps = {0}, .include = {7001}, .excludeBands = {{7000, 7002}}},
                 6999000,
                 7003000,
                 {6999000, 7001000, 7003000}},
        ListCase{"ExcludedBandBeatsIncludedBand",
                 {.usb = true, .steps = {0}, .includeBands = {{7000, 7002}}, .excludeBands = {{7001, 7001}}},
                 6999000,
                 7003000,
                 {7000000, 7002000}},
        ListCase{"IncludedBandEdgesAreInside",
                 {.usb = true, .steps = {0, 9}, .includeBands = {{7000, 7000}}},
                 6999000,
                 7001000,
                 {7000000, 7000900}},
        ListCase{"ReversedIncludedBandHoldsNothing",
                 {.usb = true, .steps = {0}, .include = {7001}, .includeBands = {{7002, 7000}}},
                 6999000,
                 7003000,
                 {7001000}},
        ListCase{"WholeKhzDecidesForEverySubStep",
                 {.usb = true, .steps = {0, 9}, .exclude = {7000}},
                 7000000,
                 7001000,
                 {7001000, 7001900}},
        ListCase{"SubStepsAtOrBelowZeroHzAreLeftOut", kBoth05, -3000, 0, {-500, 500}},
        // A grid that is not on whole kHz still reaches high + 900 Hz.
        ListCase{"LowNotOnWholeKhz", kUsb0, 1250, 3250, {1250, 2250, 3250}},
        // Only two kHz of a band of a trillion kHz are admitted.
        ListCase{"HugeBandWithOneIncludedBand",
                 {.lsb = true, .usb = true, .steps = {0}, .includeBands = {{7000, 7001}}},
                 1000,
                 1'000'000'000'000'000,
                 {-7000000, 7000000, -7001000, 7001000}},
        ListCase{"HugeBandMostlyExcluded",
                 {.usb = true, .steps = {0}, .excludeBands = {{1, 999'999'999'998}}},
                 1000,
                 1'000'000'000'000'000,
                 {999'999'999'999'000, 1'000'000'000'000'000}},
        // The grid of the lowest int64 sits 192 Hz above whole kHz.
        ListCase{"WholeInt64Range",
                 {.lsb = true, .usb = true, .steps = {0}, .includeBands = {{7, 7}}},
                 std::numeric_limits<int64_t>::min(),
                 std::numeric_limits<int64_t>::max(),
                 {-7192, 7192}}),
    [](const auto &info) { return std::string(info.param.name); });

// The list as the plain rule makes it: every kHz of the band, every sub-step.
std::vector<double> referenceList(const SearchParametersClass &p, int64_t low, int64_t high) {
    std::vector<double> out;
    for (int64_t a = low; a <= high; a += 1000) {
        for (int s = 0; s < 10; ++s) {
            const int64_t f = a + 100 * s;
            // The range test sees the frequency with its sub-step, but decides by whole kHz:
            // 7000900 is judged as 7000.
            if (f <= 0 || !p.freqSteps[static_cast<std::size_t>(s)] || !FreqInAllowedRange(p, f))
                continue;
            if (p.doLSB)
                out.push_back(static_cast<double>(-f));
            if (p.doUSB)
                out.push_back(static_cast<double>(f));
        }
    }
    return out;
}

// Passing over kHz that the lists hold out must not change the list.
TEST(MakeFrequencyList, MatchesThePlainRuleForRandomParameters) {
    // The seed is fixed, so the round number in a failure message is enough to find the same
    // parameters again.
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        SearchParametersClass p;
        p.doLSB = pick(0, 1);
        // USB is forced on when LSB is off, and one step is forced on below. Without this many
        // rounds would compare two empty lists.
        p.doUSB = pick(0, 1) || !p.doLSB;
        for (int s = 0; s < 10; ++s)
            p.freqSteps[static_cast<std::size_t>(s)] = pick(0, 2) == 0;
        p.freqSteps[static_cast<std::size_t>(pick(0, 9))] = true;
        // The kHz values run from -2 to 40 and the grid from about -6 to 70 kHz, so the lists
        // often cut into the band. The negative and zero values test the region where whole kHz
        // are truncated toward zero.
        for (int i = pick(0, 4); i > 0; --i)
            p.includeFreq.push_back(pick(-2, 40));
        for (int i = pick(0, 4); i > 0; --i)
            p.excludeFreq.push_back(pick(-2, 40));
        // Several bands, overlapping, nested, touching or reversed.
        for (int i = pick(0, 4); i > 0; --i) {
            p.includesLowFreq.push_back(pick(-2, 40));
            p.includesHighFreq.push_back(pick(-2, 40));
        }
        for (int i = pick(0, 4); i > 0; --i) {
            p.excludesLowFreq.push_back(pick(-2, 40));
            p.excludesHighFreq.push_back(pick(-2, 40));
        }
        // An edge without its pair.
        if (pick(0, 4) == 0)
            p.includesLowFreq.push_back(pick(-2, 40));
        int64_t low = pick(-6000, 30000);
        // At least half of the rounds use a grid on whole kHz; the others usually start between
        // two, where a grid point and its later sub-steps can belong to different kHz.
        if (pick(0, 1))
            low = low / 1000 * 1000;
        // The high edge may fall up to 2000 Hz below the low one, which must give an empty list.
        const int64_t high = low + pick(-2000, 40000);
        const FrequencyList list = makeList(p, low, high);
        expectWellFormed(list);
        ASSERT_EQ(listOf(list), referenceList(p, low, high)) << "round " << round;
        // The count is worked out without a list, so it could drift from the builder if one of
        // them is changed alone.
        ASSERT_EQ(frequencyCount(p, low, high), list.numberOfFrequencyEntries()) << "round " << round;
    }
}

// 100,000 single excluded kHz cost about as much as one excluded band: the
// list is built in well under a second, not in minutes.
TEST(MakeFrequencyList, ManySingleExcludedKhzGiveTheListOfTheSameBand) {
    SearchParametersClass singles = makeParams({.usb = true, .steps = {0, 5}});
    // The values are added in falling order, so the result must not depend on the caller sorting
    // them.
    for (int64_t khz = 150'000; khz >= 50'000; --khz)
        singles.excludeFreq.push_back(khz);
    const SearchParametersClass band =
        makeParams({.usb = true, .steps = {0, 5}, .excludeBands = {{50'000, 150'000}}});
    constexpr int64_t low = 1'000'000;
    constexpr int64_t high = 200'000'000;
    const FrequencyList list = makeList(singles, low, high);
    // The grid has 199,001 points from 1000 to 200,000 kHz and 100,001 of them are excluded, which
    // leaves 99,000 points with two sub-steps each, 198,000 entries.
    EXPECT_EQ(list.numberOfFrequencyEntries(), 2 * (199'001 - 100'001));
    EXPECT_EQ(listOf(list), listOf(makeList(band, low, high)));
    EXPECT_EQ(frequencyCount(singles, low, high), list.numberOfFrequencyEntries());
}

TEST(MakeFrequencyList, SubStepsBeyondTheInt64RangeAreLeftOut) {
    constexpr int64_t top = std::numeric_limits<int64_t>::max();
    // The grid points are top - 1500 and top - 500; the next would lie beyond int64. Only the
    // count is compared, because doubles just below 2^63 are 1024 apart and neighbouring sub-steps
    // round to the same value.
    const FrequencyList list = makeList(makeParams(kUsbAllSteps), top - 1500, top);
    expectWellFormed(list);
    // Ten sub-steps of the first point, six of the second (up to top + 0 Hz).
    EXPECT_EQ(list.numberOfFrequencyEntries(), 16);
}

// Both lists are alive when their addresses are compared, so equal parameters must not lead to a
// shared or reused block.
TEST(MakeFrequencyList, EachListHasABlockOfItsOwn) {
    const SearchParametersClass p = makeParams(kBoth05);
    const FrequencyList first = makeList(p, 7000000, 7002000);
    const FrequencyList second = makeList(p, 7000000, 7002000);
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(listOf(first), listOf(second));
}

// The capacity is 999,999 entries because the last of the million slots is kept for the closing
// 0.0. Twenty entries per kHz make 49,999 kHz the largest band that fits whole.
TEST(MakeFrequencyList, FillsToCapacityAndCutsBeyondItWithOneLine) {
    RecordingDecodeArea area;
    const SearchParametersClass p =
        makeParams({.lsb = true, .usb = true, .steps = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    constexpr int64_t low = 1'000'000;

    // 49,999 whole kHz at twenty entries each fit.
    const FrequencyList fits = MakeFrequencyList(p, low, low + 49'998 * 1000, area);
    expectWellFormed(fits);
    EXPECT_EQ(fits.numberOfFrequencyEntries(), 999'980);
    EXPECT_TRUE(area.text.isEmpty());

    // 50,000 whole kHz would need 1,000,000 entries: the last USB entry is lost.
    const FrequencyList cut = MakeFrequencyList(p, low, low + 49'999 * 1000, area);
    expectWellFormed(cut);
    EXPECT_EQ(cut.numberOfFrequencyEntries(), FrequencyList::kMaxEntries);
    // The last entry kept is the LSB one at 50,999,900 Hz, stored as a negative number. Its USB
    // partner would have taken the slot of the closing 0.0.
    EXPECT_EQ(*cut.entry(FrequencyList::kMaxEntries - 1), -(low + 49'999 * 1000 + 900.0));
    EXPECT_EQ(area.text, QStringLiteral("Frequency list cut at 999999 channels\n"));
    EXPECT_EQ(frequencyCount(p, low, low + 49'998 * 1000), 999'980);
    // The count is limited in the same way as the list, so it reports what would be built and not
    // the 1,000,000 channels asked for.
    EXPECT_EQ(frequencyCount(p, low, low + 49'999 * 1000), FrequencyList::kMaxEntries);
}

// Rounding down would put -900 Hz in kHz -1 and let it through; truncation makes it kHz 0, which
// is excluded here.
TEST(FreqInAllowedRange, ComparesTheWholeKhzTruncatedTowardZero) {
    const SearchParametersClass p = makeParams({.exclude = {7000, 0}});
    EXPECT_FALSE(FreqInAllowedRange(p, 7'000'900));
    EXPECT_TRUE(FreqInAllowedRange(p, 7'001'000));
    EXPECT_TRUE(FreqInAllowedRange(p, 6'999'999));
    EXPECT_FALSE(FreqInAllowedRange(p, -900)); // kHz 0
    EXPECT_TRUE(FreqInAllowedRange(p, -1000)); // kHz -1
}

// The low edge 8000 has no partner and is passed over instead of being read past the end of the
// shorter vector. The complete pair 7000 to 7001 still counts, so 8000 kHz is outside the included
// bands.
TEST(FreqInAllowedRange, BandPairsAreReadOnlyAsFarAsBothEdgesExist) {
    SearchParametersClass p;
    p.includesLowFreq = {7000, 8000};
    p.includesHighFreq = {7001};
    EXPECT_TRUE(FreqInAllowedRange(p, 7'000'500));
    EXPECT_FALSE(FreqInAllowedRange(p, 8'000'000));
}

TEST(FrequencyList, ChannelsOutsideTheListHaveNoEntry) {
    const FrequencyList nil;
    EXPECT_TRUE(nil.isNil());
    EXPECT_EQ(nil.data(), nullptr);
    EXPECT_FALSE(nil.entry(0));

    const FrequencyList list = makeList(makeParams(kBoth05), 7000000, 7000000);
    EXPECT_EQ(*list.entry(0), -7000000.0);
    EXPECT_EQ(*list.entry(3), 7000500.0);
    // Slot 4 exists in the block and holds the closing 0.0, but it is not a channel, so asking for
    // it gives nothing.
    EXPECT_FALSE(list.entry(4));
    EXPECT_FALSE(list.entry(-1));
}

TEST(FrequencyList, FromEntriesKeepsAtMostTheCapacity) {
    const std::vector<double> few{-7000000, 7000000};
    const FrequencyList small = FrequencyList::fromEntries(few);
    expectWellFormed(small);
    EXPECT_EQ(listOf(small), few);

    // A count beyond the entries given: the rest are 0.0; below them: cut.
    const FrequencyList padded = FrequencyList::fromEntries(few, 4);
    // The 0.0 entries are not in the block, which ends at the first of them.
    EXPECT_EQ(padded.numberOfFrequencyEntries(), 4);
    EXPECT_EQ(*padded.block(), (FrequencyList::Block{-7000000, 7000000, 0.0}));
    EXPECT_EQ(listOf(padded), few);
    EXPECT_EQ(padded.entry(3), 0.0);
    EXPECT_FALSE(padded.entry(4));
    EXPECT_EQ(listOf(FrequencyList::fromEntries(few, 1)), std::vector<double>{-7000000});

    // Five more values than there are slots. One slot is still kept for the 0.0, so 999,999 values
    // remain.
    const std::vector<double> many(static_cast<std::size_t>(FrequencyList::kSlots) + 5, 7000000.0);
    const FrequencyList full = FrequencyList::fromEntries(many);
    expectWellFormed(full);
    EXPECT_EQ(full.numberOfFrequencyEntries(), FrequencyList::kMaxEntries);
}

// The shared pointer keeps the block alive after its list is destroyed at the end of the inner
// scope. Code that still reads through the raw address must hold such a pointer for as long as it
// reads.
TEST(FrequencyList, AHeldBlockOutlivesTheListThatMadeIt) {
    std::shared_ptr<const FrequencyList::Block> held;
    const double *address = nullptr;
    {
        const FrequencyList list = makeList(makeParams(kBoth05), 7000000, 7000000);
        held = list.block();
        address = list.data();
    }
    EXPECT_EQ(held->data(), address);
    EXPECT_EQ(address[0], -7000000.0);
    // One kHz with two sub-steps and two sidebands fills slots 0 to 3, so the closing 0.0 is in
    // slot 4.
    EXPECT_EQ(address[4], 0.0);
}

// The count is passed in and not derived from the setup, so it need not match the band. The edges
// are in Hz, while the text shows them in kHz.
struct SummaryCase {
    const char *name;
    Setup setup;
    int64_t count;
    int64_t low;
    int64_t high;
    const char *expected;
};

class SearchSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SearchSummaryTest, DescribesSidebandsStepsCountAndBand) {
    const SummaryCase &c = GetParam();
    const SearchParametersClass p = makeParams(c.setup);
    EXPECT_EQ(searchSummaryText(&p, c.count, c.low, c.high), QString::fromLatin1(c.expected));
}

// The texts are compared to the last space, including the leading spaces that remain when no
// sideband or step is chosen. Numbers are written without digit grouping, and a negative edge
// keeps its sign: -501000 Hz becomes -501 kHz.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchSummaryTest,
    ::testing::Values(SummaryCase{"BothSidebands", kBoth05, 12, 7000000, 7002000,
                                  "LSB USB   x.0 kHz x.5 kHz   12 frequencies: 7000 to 7002 kHz"},
                      SummaryCase{"NothingChosen", {}, 0, 0, 0, "    0 frequencies: 0 to 0 kHz"},
                      SummaryCase{"WideBandNoGrouping",
                                  {.usb = true, .steps = {3}},
                                  1234567,
                                  -501000,
                                  30000000,
                                  "USB   x.3 kHz   1234567 frequencies: -501 to 30000 kHz"}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty result is different from an empty text: it tells the caller to leave the label alone,
// whereas the all-off setup in the next test gives "".
TEST(SearchSummary, WithoutParametersTheLabelKeepsItsText) {
    EXPECT_FALSE(searchSummaryText(nullptr, 12, 7000000, 7002000));
    EXPECT_FALSE(searchSwitchesText(nullptr));
}

// Before a recording has given a band only the boxes are described.
TEST(SearchSummary, SwitchesAloneShowNoCount) {
    const struct {
        // The qualification is needed. A TEST body belongs to a class derived from testing::Test,
        // which has a private member named Setup that would hide the struct.
        ale::Setup setup;
        const char *expected;
    } cases[] = {
        {kBoth05, "LSB USB   x.0 kHz x.5 kHz"},
        {{.usb = true, .steps = {5}}, "USB   x.5 kHz"},
        {{.steps = {0}}, "x.0 kHz"},
        {{}, ""},
    };
    // The text must end with the last switch, without the gap that precedes the count in the full
    // summary.
    for (const auto &c : cases) {
        const SearchParametersClass p = makeParams(c.setup);
        EXPECT_EQ(searchSwitchesText(&p), QString::fromLatin1(c.expected));
    }
}

} // namespace
} // namespace ale
