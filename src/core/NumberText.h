#pragma once
// Locale-independent number text: reading numbers the way the program's text
// fields are read, and writing them through format patterns.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string_view>

namespace ale {

// Reads a number from the start of a text: leading blanks are skipped, then
// an optional sign, digits, an optional point and fraction; "&h" (either case)
// introduces hexadecimal digits. Reading stops at the first character that
// cannot continue the number; a text with no number reads as 0. The point is
// always the decimal separator.
double readNumber(std::string_view text);
double readNumber(QStringView text);

// Converts toward zero, saturating at the type's limits; NaN gives 0.
int64_t toInt64(double value);
int32_t toInt32(double value);
uint32_t toUInt32(double value);

// Formats a value by a pattern: "0" is a digit always shown (left-padded with
// zeros), "#" a digit shown only when significant, "." the decimal point. The
// value is rounded to the pattern's last decimal place and every digit of the
// integer part is shown, also beyond the pattern's length. An integer part of
// zero is shown as "0" even when the pattern has only "#" places, so 0 with
// "#####" gives "0" and 0.5 with "#####.0" gives "0.5". A negative value is
// preceded by "-" unless it rounds to zero. Non-finite values give "NaN",
// "INF" or "-INF".
QString formatNumber(double value, std::string_view pattern);

// The default text of a floating-point number: up to seven significant digits,
// no trailing zeros, exponent form for very large or small magnitudes.
QString defaultNumberText(double value);

// Decimal and upper-case hexadecimal text of an integer.
QString decimalText(int64_t value);
QString hexText(int64_t value);

} // namespace ale
