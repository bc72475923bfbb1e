/*
 * Turns a fixed-column decode line into typed fields and formats those fields as the raw word
 * line. readDecodeLine checks the length once, and the column helpers then cut by position without
 * further checks. The helpers for word names, hexadecimal codes and dates supply the pieces that
 * rawWordLine joins.
 */
#include "ale/DecodeLine.h"

#include "ale/VisibleText.h"
#include "core/LineEnd.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace ale {
namespace {

// Reads columns [first, first + width) (0-based) as a decimal number.
double readColumns(QStringView line, qsizetype first, qsizetype width) {
    return readNumber(line.mid(first, width));
}

// Reads two columns as a hexadecimal character code ("&h" + the two characters).
int readCode(QStringView line, qsizetype first) {
    // The prefix makes readNumber take the two characters as hexadecimal: 41 becomes &h41, which
    // is 65, the letter A.
    QString text = QStringLiteral("&h");
    text += line.mid(first, 2);
    return static_cast<int>(std::clamp<int64_t>(toInt64(readNumber(QStringView(text))), 0, 255));
}

} // namespace

std::optional<DecodeLineFields> readDecodeLine(QStringView line) {
    if (line.size() != kDecodeLineLength)
        return std::nullopt;
    DecodeLineFields f;
    // Moves Unix seconds to the 1904 epoch: 1700000000 becomes 3782844800, shown as
    // 2023-11-14-22:13:20.
    f.time = readColumns(line, 0, 12) + kUnixTo1904;
    f.channel = toInt64(readColumns(line, 12, 6));
    f.preamble = toInt64(readColumns(line, 18, 1));
    for (int i = 0; i < 3; ++i) {
        // The codes start at 0-based columns 19, 21 and 23.
        f.codes[static_cast<std::size_t>(i)] = readCode(line, 19 + 2 * i);
        f.word += QChar(static_cast<char16_t>(f.codes[static_cast<std::size_t>(i)]));
    }
    f.ber = toInt64(readColumns(line, 25, 2));
    return f;
}

bool isValidChannel(int64_t channel, int64_t count) { return channel >= 0 && channel < count; }

QString wordTypeName(int64_t preamble) {
    static const char *const names[] = {"DATA", "THRU", "TO", "TWAS", "FROM", "TIS", "CMD", "REP"};
    // The one-digit column can also hold 8 or 9, which would index past the table.
    if (preamble < 0 || preamble > 7)
        return QString();
    return QString::fromLatin1(names[preamble]);
}

QString twoDigitHex(int code) {
    QString text = hexText(code);
    if (text.size() < 2)
        text.prepend(QLatin1Char('0'));
    return text;
}

QString rawDateText(const FwDate &date) {
    const CalendarFields c = date.fields();
    return formatNumber(static_cast<double>(c.year), "0000") + QLatin1Char('-') +
           formatNumber(c.month, "00") + QLatin1Char('-') + formatNumber(c.day, "00") + QLatin1Char('-') +
           formatNumber(c.hour, "00") + QLatin1Char(':') + formatNumber(c.minute, "00") + QLatin1Char(':') +
           formatNumber(c.second, "00");
}

QString rawWordLine(const DecodeLineFields &fields, double freqHz) {
    const double khz = freqHz / 1000.0;
    QString line = rawDateText(fields.date()) + QLatin1Char(' ');
    // The sign carries only the sideband: -7100000 Hz is shown as 7100.0 LSB.
    line += formatNumber(std::fabs(khz), "#####.0");
    line += khz < 0 ? QStringLiteral(" LSB: ") : QStringLiteral(" USB: ");
    if (fields.preamble == kPreambleCmd) {
        // Command codes carry packed bits rather than letters, so they are shown as numbers, such
        // as CMD 61 54 25.
        line += QStringLiteral("CMD");
        for (int code : fields.codes)
            line += QLatin1Char(' ') + twoDigitHex(code);
    } else {
        line += wordTypeName(fields.preamble) + QLatin1Char(' ') + visibleText(fields.word);
    }
    return line + lineEnd();
}

} // namespace ale
