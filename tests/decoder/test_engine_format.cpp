// Decode line formatting and the sample clock.
#include "engine/LineFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace aledec {
namespace {

// Maps a refused word to a marker text, so that exact lines and drops can be compared in the same
// way. The default channel count admits every number that fits six digits.
std::string lineText(const DecodedWord &word, double time, std::size_t channels = 1000000) {
    const auto line = formatDecodeLine(word, time, channels);
    return line ? std::string(line->data(), line->size()) : std::string("<dropped>");
}

DecodedWord word(int64_t channel, int preamble, uint8_t a, uint8_t b, uint8_t c, int ber) {
    DecodedWord w;
    w.channel = channel;
    w.preamble = preamble;
    w.chars[0] = a;
    w.chars[1] = b;
    w.chars[2] = c;
    w.ber = ber;
    return w;
}

// The expected text is either the full line with its carriage return or the dropped marker.
struct FormatCase {
    DecodedWord word;
    double time;
    const char *expected;
};

// Covers rounding to one decimal, where .96 carries into the next second, and values that fill
// their columns, such as -999999999.9 with exactly 12 characters. Bytes above 0x7F are printed as
// they are, while an error count outside 0 to 48 is clamped and does not drop the line.
TEST(EngineLineFormat, WritesFixedColumns) {
    const FormatCase cases[] = {
        {word(3, 2, 0x41, 0x42, 0x43, 0), 1700000000.5, "1700000000.5     32414243 0\r"},
        {word(0, 0, 0x00, 0x7F, 0x4A, 48), 1700000000.04, "1700000000.0     00007F4A48\r"},
        {word(999998, 7, 0x20, 0x3F, 0x5A, 9), 1700000000.96, "1700000001.09999987203F5A 9\r"},
        {word(12, 6, 0x7F, 0x7F, 0x7F, 17), 0.26, "         0.3    1267F7F7F17\r"},
        {word(1, 4, 0x61, 0x62, 0x63, 5), -12.34, "       -12.3     14616263 5\r"},
        {word(5, 1, 0xAB, 0xCD, 0x0F, 0), 9999999999.9, "9999999999.9     51ABCD0F 0\r"},
        {word(3, 2, 0x41, 0x42, 0x43, 0), -999999999.9, "-999999999.9     32414243 0\r"},
        {word(1, 1, 0, 0, 0, 99), 1.0, "         1.0     1100000048\r"}, // BER clamped to 48
        {word(1, 1, 0, 0, 0, -4), 1.0, "         1.0     11000000 0\r"}, // BER clamped to 0
    };
    for (const auto &c : cases)
        EXPECT_EQ(lineText(c.word, c.time), c.expected);
}

TEST(EngineLineFormat, DropsWordsWhoseFieldsDoNotFit) {
    const DecodedWord good = word(3, 2, 0x41, 0x42, 0x43, 0);
    const FormatCase cases[] = {
        {good, 1e10, "<dropped>"}, // 11 integer digits
        {good, -1e9, "<dropped>"}, // sign and 10 digits
        {good, std::nan(""), "<dropped>"},
        {good, HUGE_VAL, "<dropped>"},
        {word(-1, 2, 0, 0, 0, 0), 1.0, "<dropped>"},
        {word(1000000, 2, 0, 0, 0, 0), 1.0, "<dropped>"}, // 7 digits
        {word(1, 8, 0, 0, 0, 0), 1.0, "<dropped>"},
        {word(1, -1, 0, 0, 0, 0), 1.0, "<dropped>"},
    };
    // A count of 2000000 lets channel 1000000 pass the list check, so it is dropped for its seven
    // digits alone.
    for (const auto &c : cases)
        EXPECT_EQ(lineText(c.word, c.time, 2000000), c.expected) << c.time << " channel " << c.word.channel;
    EXPECT_EQ(lineText(good, 1.0, 3), "<dropped>"); // channel not below the list's count
    EXPECT_EQ(lineText(good, 1.0, 4), "         1.0     32414243 0\r");
}

// Time is start + index / rate: 72000 / 48000 adds 1.5 s. The last case, an hour at 2.4 million
// samples per second, reaches index 8640000000, which needs 64 bits.
TEST(EngineLineFormat, SampleClockCountsFromTheRecordingStart) {
    EXPECT_DOUBLE_EQ(sampleTime(1700000000.0, 0, 48000.0), 1700000000.0);
    EXPECT_DOUBLE_EQ(sampleTime(1700000000.0, 72000, 48000.0), 1700000001.5);
    EXPECT_DOUBLE_EQ(sampleTime(100.0, 2400000LL * 3600, 2400000.0), 3700.0);
}

} // namespace
} // namespace aledec
