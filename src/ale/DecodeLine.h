#pragma once
// The decode line: one decoded ALE word as 27 characters in fixed columns
// (1-12 Unix time, 13-18 channel number, 19 preamble digit, 20-25 the three
// character codes in hexadecimal, 26-27 bit-error value). Every reader cuts
// and reads it the same way through readDecodeLine.

#include "core/FwDate.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace ale {

inline constexpr qsizetype kDecodeLineLength = 27;

// ALE preamble values of a decode line.
enum Preamble : int64_t {
    kPreambleData = 0,
    kPreambleThru = 1,
    kPreambleTo = 2,
    kPreambleTwas = 3,
    kPreambleFrom = 4,
    kPreambleTis = 5,
    kPreambleCmd = 6,
    kPreambleRep = 7,
};

struct DecodeLineFields {
    double time = 0;            // seconds since 1904-01-01 (Unix seconds + 2082844800)
    int64_t channel = 0;        // index into the frequency list, truncated
    int64_t preamble = 0;       // word type, truncated
    std::array<int, 3> codes{}; // the three character codes, 0..255
    QString word;               // the three characters
    int64_t ber = 0;            // bit-error value, truncated

    FwDate date() const { return FwDate(time); }
};

// Reads a decode line; nothing when it is not exactly 27 characters long.
// Fields without a number read as 0.
std::optional<DecodeLineFields> readDecodeLine(QStringView line);

// Whether a channel number may index a frequency list of `count` entries:
// negative numbers and numbers at or beyond the count are invalid.
bool isValidChannel(int64_t channel, int64_t count);

// "DATA", "THRU", "TO", "TWAS", "FROM", "TIS", "CMD", "REP" for 0..7, else "".
QString wordTypeName(int64_t preamble);

// A character code as upper-case hexadecimal of at least two digits.
QString twoDigitHex(int code);

// The date of a raw word line: 2023-11-14-22:13:20 (a dash between day and hour).
QString rawDateText(const FwDate &date);

// The raw word line of one word on the channel of frequency `freqHz` (negative
// for lower sideband), ending in the line end:
// "2023-11-05-14:03:27 7100.0 USB: TO ABC"; a CMD word shows its codes in hex,
// any other its characters, control characters by name (visibleText).
QString rawWordLine(const DecodeLineFields &fields, double freqHz);

} // namespace ale
