// The numbers derived at opening and the texts of the title and the
// statistics lines.

#include "PipelineTestSupport.h"
#include "config/Version.h"
#include "pipeline/FeedParameters.h"
#include "pipeline/PipelineTexts.h"

#include <gtest/gtest.h>
#include <limits>

namespace ale {
namespace {

// Each resolution step doubles or halves the length for the rate: 2,400,000 gives 131,072 at 0,
// four times that at 2 and an eighth at -3. The result is capped at 1,048,576, as 10,000,000 at 2
// shows. Steps outside -3 to 2 count as 0.
TEST(FeedParameters, FftLengthByRateAndResolution) {
    // Neighbouring rates sit on both sides of a threshold: 62,999 still gives 2,048, while 63,000
    // gives 4,096.
    const struct {
        int64_t rate, resolution, length;
    } cases[] = {
        {2'400'000, 0, 131'072},  {2'400'000, 2, 524'288},    {2'400'000, -3, 16'384},
        {10'000'000, 0, 524'288}, {10'000'000, 1, 1'048'576}, {10'000'000, 2, 1'048'576},
        {62'999, 0, 2'048},       {63'000, 0, 4'096},         {62'999, -3, 256},
        {125'999, 0, 4'096},      {126'000, 0, 8'192},        {1'000'999, 0, 32'768},
        {16'000'999, 0, 524'288}, {16'001'000, 0, 1'048'576}, {16'001'000, -1, 524'288},
        {2'400'000, 3, 131'072},  {2'400'000, -4, 131'072},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fftLengthFor(c.rate, c.resolution), c.length) << c.rate << " at " << c.resolution;
}

TEST(FeedParameters, BandEdgesAreLoweredToWholeKhz) {
    // 7,250,500 less half the bandwidth is 6,750,500 Hz, and the odd 500 Hz are dropped; the upper
    // edge is lowered too, not rounded outwards.
    EXPECT_EQ(bandEdges(7'250'500, 1'000'000).lowFreq, 6'750'000);
    EXPECT_EQ(bandEdges(7'250'500, 1'000'000).highFreq, 7'750'000);
    // Below 0 Hz the edge goes down, not towards zero: -500,700 Hz becomes -501,000 Hz.
    EXPECT_EQ(bandEdges(-200'700, 600'000).lowFreq, -501'000);
    // A centre beyond the range saturates instead of overflowing.
    EXPECT_EQ(bandEdges(1e300, 10).highFreq, std::numeric_limits<int64_t>::max());
}

TEST(FeedParameters, BlockSizeAndUsableBandwidth) {
    EXPECT_EQ(bytesPerSecondFor(16, 48'000), 192'000);
    EXPECT_EQ(bytesPerSecondFor(24, 48'000), 288'000);
    EXPECT_EQ(bytesPerSecondFor(32, 48'000), 384'000);
    // A width that cannot be processed gives no value at all, so it cannot be mistaken for a size.
    for (const int64_t bits : {0, 8, 20, 64})
        EXPECT_EQ(bytesPerSecondFor(bits, 48'000), std::nullopt) << bits;
    EXPECT_EQ(bytesPerSecondFor(16, 0), std::nullopt);
    // Eight bytes times this rate would overflow the 64-bit integer; the answer is no value
    // instead of a wrapped number.
    EXPECT_EQ(bytesPerSecondFor(32, std::numeric_limits<int64_t>::max()), std::nullopt);

    // No value means no problem; otherwise the text is the reason shown to the user.
    EXPECT_EQ(sampleFormatProblem(16, 48'000.0), std::nullopt);
    EXPECT_EQ(sampleFormatProblem(8, 48'000.0), QStringLiteral("8 bits per sample cannot be processed"));
    EXPECT_EQ(sampleFormatProblem(16, 0.5), QStringLiteral("a sample rate of 0.5 Hz cannot be processed"));

    // A positive bandwidth is taken as it is, however small.
    EXPECT_EQ(usableBandwidth(1, 48'000), 1);
    // Zero or less falls back to 80 % of the rate, cut to whole hertz: 48,001 gives 38,400.8 and
    // so 38,400.
    EXPECT_EQ(usableBandwidth(0, 48'001), 38'400);
    EXPECT_EQ(usableBandwidth(-5, 48'000), 38'400);
}

TEST(PipelineTexts, SettingsSummary) {
    SearchParametersClass params;
    params.doLSB = params.doUSB = true;
    // The index is the tenth of a kHz: 0 stands for x.0 and 5 for x.5.
    params.freqSteps[0] = params.freqSteps[5] = true;
    EXPECT_EQ(
        startingFileSummary(0, 0, 0, &params, 1234, 5'000'000, 6'000'000),
        "Normal  Smoothing 1  Medium  LSB USB   x.0 kHz x.5 kHz   1234 frequencies: 5000 to 6000 kHz   ");
    // Without search parameters the sidebands, steps and frequency range are all left out.
    // Smoothing is shown one higher than its setting, so 6 reads as 7.
    EXPECT_EQ(startingFileSummary(5, 6, -3, nullptr, 1, 0, 0), "Range  Smoothing 7  Extremely Low  ");
    // A value outside its table adds nothing.
    EXPECT_EQ(processingSettingsSummary(6, -1, 3), "");
    SearchParametersClass none;
    none.doUSB = true;
    // No step is chosen, so nothing stands between USB and the count, but the spacing remains.
    EXPECT_EQ(startingFileSummary(1, 2, 2, &none, 0, 0, 0),
              "Closest  Smoothing 3  Very High  USB     0 frequencies: 0 to 0 kHz   ");
}

TEST(PipelineTexts, StartingAndEndingLines) {
    EXPECT_EQ(startingFileLine("a.wav", FwDate::fromUnix(1700000000), FwDate::fromUnix(1700000600),
                               "10:00:00", "S"),
              "Starting file a.wav 2023-11-14 22:13:20 - 2023-11-14 22:23:20 at 10:00:00   S");
    // Missing dates leave their places empty while the separators stay.
    EXPECT_EQ(startingFileLine("a.wav", std::nullopt, std::nullopt, "T", ""),
              "Starting file a.wav  -  at T   ");
    // The last figure is recording length over processing time: 600 / 60 gives 10.00x.
    EXPECT_EQ(endingFileLine("a.wav", 600, "10:01:00", 60.0),
              "Ending file a.wav of length 600 seconds, at 10:01:00 processing took 60 seconds 10.00x");
    EXPECT_EQ(endingFileLine("b.wav", 3600, "T", 400.0),
              "Ending file b.wav of length 3600 seconds, at T processing took 400 seconds 9.00x");
    // A processing time of zero shows as INF instead of failing on the division.
    EXPECT_TRUE(endingFileLine("c.wav", 10, "T", 0.0).endsWith(" seconds INFx"));
}

TEST(PipelineTexts, ProgressTitle) {
    // 960,000 bytes fed at 96,000 bytes a second: ten seconds after the start.
    const FwDate reached = FwDate::fromUnix(1700000010);
    // The total includes a 44-byte header, so the exact share is just under a half and rounds to
    // 50.0.
    EXPECT_EQ(progressTitle("rec.wav", 960'000, 1'920'044, 1700000000, 96'000),
              ALE_PRODUCT_TITLE " - Processing rec.wav 50.0% " + reached.shortDateText() + " 22:13:30 UTC");
    EXPECT_TRUE(progressTitle("rec.wav", 0, 100, 1700000000, 96'000).contains(" 0.0% "));
    // 48,000 bytes at 96,000 a second are half a second, which is kept; the constant moves the
    // Unix time to the date type's own epoch.
    EXPECT_EQ(recordingTimeAt(1700000000, 48'000, 96'000), 1700000000.5 + kUnixTo1904);
}

} // namespace
} // namespace ale
