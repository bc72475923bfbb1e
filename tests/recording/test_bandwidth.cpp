// The bandwidth percentage and the label that changes nothing.
#include "RecordingTestSupport.h"
#include "recording/RecordingFileClass.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ale {
namespace {

// Checks what AdjustBandwidthIfNeeded leaves in the recording and in the settings, starting from a
// bandwidth a reader has already set. The recording works on the same settings object as the test,
// so a percentage outside 0 to 100 is seen corrected there: -5 becomes 0 and 250 becomes 100. The
// sample rate must be set before the call, because the new bandwidth is a share of it.
struct BandwidthCase {
    double percent;
    double rate;
    double storedPercent;
    int64_t bandwidth; // with the reader's own value 12345
};

class BandwidthAdjustment : public ::testing::TestWithParam<BandwidthCase> {};

TEST_P(BandwidthAdjustment, ReplacesOrKeepsTheReadersValue) {
    const BandwidthCase &c = GetParam();
    test::RecordingSetup setup;
    setup.settings.prefsBandwidthPercent = c.percent;
    RecordingFileClass rec = setup.recording();
    rec.samples_per_sec = c.rate;
    rec.Bandwidth = 12345;
    rec.AdjustBandwidthIfNeeded();
    EXPECT_EQ(setup.settings.prefsBandwidthPercent, c.storedPercent);
    EXPECT_EQ(rec.Bandwidth, c.bandwidth);
}

// The result is cut to a whole number, not rounded: 48000.75 gives 48000, and 29 % of 48000 gives
// 13919 because the floating-point product falls just under 13920. At 0.5 % the reader's 12345
// stays, while 1 % replaces it with 480.
INSTANTIATE_TEST_SUITE_P(
    Examples, BandwidthAdjustment,
    ::testing::Values(BandwidthCase{0, 48000, 0, 12345}, BandwidthCase{0.5, 48000, 0.5, 12345},
                      BandwidthCase{-5, 48000, 0, 12345}, BandwidthCase{250, 2000000, 100, 2000000},
                      BandwidthCase{100, 48000.75, 100, 48000}, BandwidthCase{1, 48000, 1, 480},
                      BandwidthCase{80, 2000000, 80, 1600000}, BandwidthCase{29, 48000, 29, 13919},
                      BandwidthCase{50, 0, 50, 0}));

// This case stays out of the table because NaN never equals itself, so the EXPECT_EQ on the stored
// percentage would fail.
TEST(BandwidthAdjustmentEdge, NotANumberGivesZeroBandwidth) {
    test::RecordingSetup setup;
    setup.settings.prefsBandwidthPercent = std::numeric_limits<double>::quiet_NaN();
    RecordingFileClass rec = setup.recording();
    rec.samples_per_sec = 48000;
    rec.Bandwidth = 12345;
    rec.AdjustBandwidthIfNeeded();
    EXPECT_EQ(rec.Bandwidth, 0);
    EXPECT_TRUE(std::isnan(setup.settings.prefsBandwidthPercent));
}

TEST(TitleInfo, ChangesNothing) {
    test::RecordingSetup setup;
    RecordingFileClass rec = setup.recording();
    rec.Bandwidth = 7;
    rec.SetTitleInfo(QStringLiteral("SDR++"));
    EXPECT_EQ(rec.Bandwidth, 7);
}

} // namespace
} // namespace ale
