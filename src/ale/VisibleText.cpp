/*
 * Copies a text character by character and puts a name in angle brackets in place of each control
 * character. isControl picks the characters and controlName names them, so a range added to one
 * needs a matching case in the other.
 */
#include "ale/VisibleText.h"

#include "ale/DecodeLine.h"

namespace ale {
namespace {

constexpr char16_t kDelete = 0x7F;
constexpr char16_t kLastC1 = 0x9F;

const char *const kC0Names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                  "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                  "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

bool isControl(char16_t c) { return c < 0x20 || (c >= kDelete && c <= kLastC1); }

QString controlName(char16_t c) {
    // This test also keeps the index inside the table of 32 names: 0x0A picks entry 10, "LF".
    if (c < 0x20)
        return QString::fromLatin1(kC0Names[c]);
    if (c == kDelete)
        return QStringLiteral("DEL");
    return twoDigitHex(c);
}

} // namespace

QString visibleText(const QString &text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isControl(c))
            shown += QLatin1Char('<') + controlName(c) + QLatin1Char('>');
        else
            shown += ch;
    }
    return shown;
}

} // namespace ale
