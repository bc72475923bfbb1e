#pragma once
// Message lines: the five layouts of a finished ALE message (space-delimited,
// three tab-delimited, UDXF), the frequency alignment and the date texts.
// The layout settings are handed in with every line, so a change applies
// from the next line on. Dates are printed from their own count of
// seconds, with no time-zone or daylight-saving shift.

#include "core/FwDate.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace ale {

struct Settings;

// Values of the "Message Format:" setting.
enum MessageLayout : int64_t {
    kLayoutSpace = 0,
    kLayoutTab1 = 1,
    kLayoutTab2 = 2,
    kLayoutUdxf = 3,
    kLayoutTab3 = 4,
};

// "2026-03-14 09:05:07"; "" for a missing date.
QString OurFormatDate(const std::optional<FwDate> &date);
// "2026-03-14"; "" for a missing date.
QString OurFormatDateOnly(const std::optional<FwDate> &date);
// "09:05:07"; "" for a missing date.
QString OurFormatTimeOnly(const std::optional<FwDate> &date);

// The frequency text of a channel: kHz by "#####.0", a blank and the sideband.
QString frequencyText(double freqKhz, const QString &mode);

// The message line, without line end, in the layout the settings choose
// (layout, neat formatting, the QTH of the UDXF line). `freqText` is a
// frequency text as built by frequencyText.
QString OurFormatMessageString(const Settings &settings, const QString &freqText,
                               const std::optional<FwDate> &date, int64_t ber, const QString &message);

// The message rewritten for the UDXF line: the identified station first,
// then a colon, the rest of the message and the call word.
QString UDXFFix(const QString &message);

// "JAN" .. "DEC" for 1..12, "???" otherwise.
QString GetMonthAbbreviation(int64_t month);

// Replaces every occurrence of `from`, ignoring letter case, in one pass from
// left to right without overlap; the inserted text is not searched again.
QString replaceAllNoCase(QString text, const QString &from, const QString &to);

} // namespace ale
