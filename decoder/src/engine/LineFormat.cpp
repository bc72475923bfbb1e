/*
 * Fills the decode line from left to right, moving a pointer on by the width of each column.
 * Channel and preamble are checked first, and a field that does not fit ends the attempt with
 * nothing, so a partly written line is not returned. The caller gets the time from sampleTime and
 * passes it in.
 */
#include "engine/LineFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace aledec {
namespace {

constexpr int kTimeWidth = 12;
constexpr int kChannelWidth = 6;
constexpr int kBerWidth = 2;
constexpr int kMaxBer = 48;

// Writes digits of value (>= 0) right-aligned in [begin, begin + width),
// blank-padded; false when it does not fit.
bool writeRightAligned(char *begin, int width, uint64_t value) {
    int pos = width;
    // Runs at least once, so 0 is written as "0". With width 6, 123 gives three blanks and "123".
    do {
        if (pos == 0)
            return false;
        begin[--pos] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::fill(begin, begin + pos, ' ');
    return true;
}

// Writes the time in tenths of a second as "[-]digits.d", right-aligned in
// the 12 time columns; false when it does not fit.
bool writeTime(char *begin, double time) {
    // Rounded before splitting, so a carry reaches the whole seconds: 12.98 gives 130 tenths,
    // written as 13.0.
    const double tenths = std::nearbyint(time * 10.0);
    // 12 columns hold at most 11 digits and a point: below 1e11 tenths.
    if (!std::isfinite(tenths) || std::fabs(tenths) >= 1e11)
        return false;
    const bool negative = tenths < 0;
    const auto magnitude = static_cast<uint64_t>(std::fabs(tenths));
    char field[kTimeWidth];
    field[kTimeWidth - 1] = static_cast<char>('0' + magnitude % 10);
    field[kTimeWidth - 2] = '.';
    const int intWidth = kTimeWidth - 2;
    if (!writeRightAligned(field, intWidth, magnitude / 10))
        return false;
    // The sign needs a blank before the digits, so a negative time with ten whole digits is
    // refused. A value that rounds to zero tenths is not below 0 and gets no sign.
    if (negative) {
        const auto firstDigit = std::find_if(field, field + intWidth, [](char c) { return c != ' '; });
        if (firstDigit == field)
            return false;
        *(firstDigit - 1) = '-';
    }
    std::copy(field, field + kTimeWidth, begin);
    return true;
}

void writeHex2(char *begin, uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    begin[0] = kDigits[value >> 4];
    begin[1] = kDigits[value & 0xF];
}

} // namespace

double sampleTime(double startTime, int64_t sampleIndex, double sampleRate) {
    return startTime + static_cast<double>(sampleIndex) / sampleRate;
}

std::optional<DecodeLine> formatDecodeLine(const DecodedWord &word, double time, std::size_t channelCount) {
    if (word.channel < 0 || static_cast<uint64_t>(word.channel) >= channelCount)
        return std::nullopt;
    if (word.preamble < 0 || word.preamble > 7)
        return std::nullopt;
    DecodeLine line{};
    char *p = line.data();
    if (!writeTime(p, time))
        return std::nullopt;
    p += kTimeWidth;
    if (!writeRightAligned(p, kChannelWidth, static_cast<uint64_t>(word.channel)))
        return std::nullopt;
    p += kChannelWidth;
    *p++ = static_cast<char>('0' + word.preamble);
    for (uint8_t c : word.chars) {
        writeHex2(p, c);
        p += 2;
    }
    // The clamped value has at most two digits, so the result needs no check.
    writeRightAligned(p, kBerWidth, static_cast<uint64_t>(std::clamp(word.ber, 0, kMaxBer)));
    p += kBerWidth;
    *p = '\r';
    return line;
}

} // namespace aledec
