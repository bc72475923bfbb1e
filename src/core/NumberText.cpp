/*
 * Reads numbers from text and writes them back without consulting the locale. Reading works on
 * plain bytes: the QStringView form reduces its text to ASCII and hands over to the other, which
 * picks hexadecimal or decimal by prefix. Results are doubles, and toInt64() and its siblings
 * bring them into integer range. Writing goes through std::to_chars, after which formatNumber()
 * trims and pads the digits to suit its pattern.
 */
#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ale {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Builds the value in a double, so a long run of digits loses precision beyond 2^53 instead of
// wrapping round. "1F" gives 1 * 16 + 15 = 31, and no digits at all give 0.
double readHex(std::string_view text, std::size_t pos) {
    double value = 0;
    for (; pos < text.size(); ++pos) {
        const int d = hexDigit(text[pos]);
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return value;
}

double readDecimal(std::string_view text, std::size_t pos) {
    // Collect the longest "digits[.digits]" run and let from_chars convert it
    // exactly; it never consults the locale.
    const std::size_t start = pos;
    // No exponent is read, so "1e5" reads as 1.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
    }
    std::string digits(text.substr(start, pos - start));
    if (digits.empty() || digits == ".")
        return 0;
    if (digits.front() == '.')
        digits.insert(digits.begin(), '0');
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// Compares before casting, because converting an out-of-range double to an integer is undefined.
// For uint32_t, -5 is held at 0 and 5e9 at 4294967295.
template <typename T>
T saturate(double value) {
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The maximum of a 64-bit type is not representable as a double; compare
    // against 2^bits which is.
    if (t >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

} // namespace

double readNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    // Tested before the sign, so a text such as "-&h10" is not taken as hexadecimal and reads as
    // zero.
    if (pos + 1 < text.size() && text[pos] == '&' && (text[pos + 1] == 'h' || text[pos + 1] == 'H'))
        return readHex(text, pos + 2);
    double sign = 1;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        sign = text[pos] == '-' ? -1 : 1;
        ++pos;
    }
    return sign * readDecimal(text, pos);
}

double readNumber(QStringView text) {
    // Only ASCII can form a number; anything else stops the reading.
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
        ascii.push_back(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x7f');
    return readNumber(std::string_view(ascii));
}

int64_t toInt64(double value) { return saturate<int64_t>(value); }
int32_t toInt32(double value) { return saturate<int32_t>(value); }
uint32_t toUInt32(double value) { return saturate<uint32_t>(value); }

// Works on the rounded digits as text. For 2.5 with "00.0#", two decimals give "2.50", the "#"
// place drops the last zero, and the integer part is padded to two digits: "02.5".
QString formatNumber(double value, std::string_view pattern) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // Without a point, find() gives npos, so the whole pattern describes the integer part and
    // there are no decimals.
    const std::size_t point = pattern.find('.');
    const std::string_view intPattern = pattern.substr(0, point);
    const std::string_view fracPattern =
        point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    std::size_t minIntDigits = 0;
    for (char c : intPattern)
        minIntDigits += c == '0';
    const int decimals = static_cast<int>(fracPattern.size());

    // The largest double has 309 integer digits, which with the point leaves room for 90 decimals.
    char buffer[400];
    // The sign is left out here and decided after rounding.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, decimals);
    std::string digits(buffer, result.ptr);
    const std::size_t dot = digits.find('.');
    std::string intPart = digits.substr(0, dot);
    std::string fracPart = dot == std::string::npos ? std::string() : digits.substr(dot + 1);

    // "#" places after the point drop trailing zeros; "0" places keep them.
    std::size_t keep = fracPart.size();
    // Runs from the right and stops at the first "0" place or nonzero digit. The indexes match
    // because fixed format writes exactly one digit for each place in fracPattern.
    while (keep > 0 && fracPattern[keep - 1] == '#' && fracPart[keep - 1] == '0')
        --keep;
    fracPart.resize(keep);

    while (intPart.size() > 1 && intPart.front() == '0')
        intPart.erase(intPart.begin());
    if (intPart.size() < minIntDigits)
        intPart.insert(0, minIntDigits - intPart.size(), '0');

    // Judged on the rounded digits, so -0.004 with "0.00" gives "0.00" without a minus.
    const bool isZero = intPart.find_first_not_of('0') == std::string::npos &&
                        fracPart.find_first_not_of('0') == std::string::npos;
    std::string text = (value < 0 && !isZero) ? "-" : "";
    text += intPart;
    // When no decimals are left the point goes too: 3 with "0.##" gives "3".
    if (!fracPart.empty())
        text += "." + fracPart;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString defaultNumberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buffer[64];
    // Seven significant digits: 1234567.8 gives "1234568", while 12345678 gives "1.234568e+07".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QString decimalText(int64_t value) { return QString::number(value); }

// The cast shows negative values as 64-bit two's complement, so -1 gives sixteen F digits.
QString hexText(int64_t value) { return QString::number(static_cast<qulonglong>(value), 16).toUpper(); }

} // namespace ale
