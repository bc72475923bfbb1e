/*
 * Lays out a finished message for display or logging in the format chosen in the settings.
 * OurFormatMessageString splits the frequency text, applies the optional alignment and picks a
 * layout; the TAB layouts share one line builder and differ in how the message is rewritten first.
 * The UDXF layout builds its own line and uses UDXFFix to put the identifying station in front. A
 * missing date leaves its fields empty instead of failing.
 */
#include "ale/MessageFormats.h"

#include "config/Settings.h"
#include "core/NumberText.h"

#include <QStringList>

namespace ale {
namespace {

const QChar kTab(u'\t');

QString two(int value) { return formatNumber(value, "00"); }

QString dateOnly(const CalendarFields &c) {
    return formatNumber(static_cast<double>(c.year), "0000") + QLatin1Char('-') + two(c.month) +
           QLatin1Char('-') + two(c.day);
}

QString timeOnly(const CalendarFields &c) {
    return two(c.hour) + QLatin1Char(':') + two(c.minute) + QLatin1Char(':') + two(c.second);
}

// Keeps a TAB-separated record on one line; the result therefore carries no line end of its own.
QString removeLineBreaks(QString text) {
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

// Layout 2: the part separators become TABs.
QString rewriteTab2(QString text) {
    text = replaceAllNoCase(text, QStringLiteral(" | "), QString(kTab));
    return removeLineBreaks(text);
}

// Layout 4: call words, part separators and annotation braces become TABs.
QString rewriteTab3(QString text) {
    // For example, TO ABC | TIS XYZ becomes the four columns TO, ABC, TIS and XYZ.
    static const char *const steps[][2] = {
        {"TO ", "TO\t"}, {"TIS ", "TIS\t"}, {"TWAS ", "TWAS\t"}, {" | ", "\t"}, {" { ", "\t"}, {" } ", "\t"},
    };
    for (const auto &step : steps)
        text = replaceAllNoCase(text, QString::fromLatin1(step[0]), QString::fromLatin1(step[1]));
    return removeLineBreaks(text);
}

// Frequency text right-aligned in at least 7 characters; the sideband is
// separated by a TAB in layout 4, by a blank otherwise.
QString neatFrequencyText(const QStringList &words, int64_t layout) {
    // Needs both words, which the caller checks. 7100.0 has six characters and gets one blank in
    // front; 14100.0 already has seven.
    QString text = formatNumber(readNumber(QStringView(words[0])), "#####.0");
    while (text.size() < 7)
        text.prepend(QLatin1Char(' '));
    text += layout == kLayoutTab3 ? kTab : QLatin1Char(' ');
    return text + words[1];
}

QString udxfLine(double freqKhz, const QString &mode, const std::optional<FwDate> &date,
                 const QString &message, const QString &qth) {
    QString dayMonthYear;
    QString hourMinute;
    if (date) {
        const CalendarFields c = date->fields();
        // With a date of 2023-11-14 22:13:20 the brackets hold 14NOV23 2213; without a date only
        // the blank between the two texts remains.
        dayMonthYear = two(c.day) + GetMonthAbbreviation(c.month) +
                       formatNumber(static_cast<double>(c.year - 2000), "00");
        hourMinute = two(c.hour) + two(c.minute);
    }
    return formatNumber(freqKhz, "00000.0") + QLatin1Char(' ') + UDXFFix(message) + QStringLiteral(" ALE/") +
           mode + QStringLiteral(" (") + dayMonthYear + QLatin1Char(' ') + hourMinute +
           QStringLiteral(") (") + qth + QLatin1Char(')');
}

} // namespace

QString replaceAllNoCase(QString text, const QString &from, const QString &to) {
    return text.replace(from, to, Qt::CaseInsensitive);
}

QString OurFormatDate(const std::optional<FwDate> &date) {
    if (!date)
        return QString();
    const CalendarFields c = date->fields();
    return dateOnly(c) + QLatin1Char(' ') + timeOnly(c);
}

QString OurFormatDateOnly(const std::optional<FwDate> &date) {
    return date ? dateOnly(date->fields()) : QString();
}

QString OurFormatTimeOnly(const std::optional<FwDate> &date) {
    return date ? timeOnly(date->fields()) : QString();
}

// OurFormatMessageString splits this text at its blank to get the number and the sideband back, so
// the two must change together.
QString frequencyText(double freqKhz, const QString &mode) {
    return formatNumber(freqKhz, "#####.0") + QLatin1Char(' ') + mode;
}

QString OurFormatMessageString(const Settings &settings, const QString &freqText,
                               const std::optional<FwDate> &date, int64_t ber, const QString &message) {
    const int64_t layout = settings.prefsMsgDisplayFormat;

    const QStringList words = freqText.split(QLatin1Char(' '));
    const bool twoWords = words.size() >= 2;
    // A text without a blank gives frequency 0 and no mode, which only the UDXF layout uses; the
    // others show the text as it came.
    const double freqKhz = twoWords ? readNumber(QStringView(words[0])) : 0.0;
    const QString mode = twoWords ? words[1] : QString();

    const QString freq =
        settings.prefsNeatFormatting && twoWords ? neatFrequencyText(words, layout) : freqText;

    // An absent date still yields two empty columns, so the message keeps its place. In layout 4,
    // neat formatting adds a column by splitting off the sideband.
    const auto tabLine = [&](const QString &text) {
        return QStringList{freq, OurFormatDateOnly(date), OurFormatTimeOnly(date),
                           formatNumber(static_cast<double>(ber), "##"), text}
            .join(kTab);
    };

    switch (layout) {
    case kLayoutSpace:
        return QLatin1Char('[') + freq + QLatin1Char(' ') + OurFormatDate(date) + QLatin1Char(' ') +
               formatNumber(static_cast<double>(ber), "00") + QStringLiteral("] ") + message;
    case kLayoutTab1: return tabLine(message);
    case kLayoutTab2: return tabLine(rewriteTab2(message));
    case kLayoutUdxf: return udxfLine(freqKhz, mode, date, message, settings.prefsLoggingQTH);
    case kLayoutTab3: return tabLine(rewriteTab3(message));
    default:
        return QLatin1Char('[') + freq + OurFormatDate(date) + QLatin1Char(' ') +
               formatNumber(static_cast<double>(ber), "##") + QStringLiteral("] ") + message;
    }
}

QString UDXFFix(const QString &message) {
    // Removed first, or the split at the opening brace below would take this note for a station's
    // annotation.
    const QString w =
        replaceAllNoCase(message, QStringLiteral(" { Ambiguous - multiple entries }"), QString());

    QString front;
    QString remainder;
    QString callWord;
    bool found = true;
    // A leading TIS or TWAS wins, then an inner TWAS, then an inner TIS. TO is tried last because
    // a call that starts with TO may name the identifying station further on, and that station
    // must lead the line.
    const qsizetype innerTwas = w.indexOf(QStringLiteral(" TWAS "));
    const qsizetype innerTis = w.indexOf(QStringLiteral(" TIS "));
    if (w.startsWith(QStringLiteral("TIS "), Qt::CaseInsensitive)) {
        remainder = w.mid(4);
        callWord = QStringLiteral("TIS");
    } else if (w.startsWith(QStringLiteral("TWAS "), Qt::CaseInsensitive)) {
        remainder = w.mid(5);
        callWord = QStringLiteral("TWAS");
    } else if (innerTwas >= 0) {
        // The extra character keeps the blank before the call word, so the separator in front of
        // it still matches the clean-up step below.
        front = w.left(innerTwas + 1);
        remainder = w.mid(innerTwas + 6, 9999);
        callWord = QStringLiteral("TWAS");
    } else if (innerTis >= 0) {
        front = w.left(innerTis + 1);
        remainder = w.mid(innerTis + 5, 9999);
        callWord = QStringLiteral("TIS");
    } else if (w.startsWith(QStringLiteral("TO "), Qt::CaseInsensitive)) {
        remainder = w.mid(3);
        callWord = QStringLiteral("TO");
    } else {
        found = false;
    }

    QString text = w;
    if (found) {
        const QStringList chunks = remainder.split(QStringLiteral(" { "));
        // TO ABC | TIS XYZ turns into XYZ: TO ABC TIS once cleaned up. For TIS XYZ { Name } the
        // result is XYZ: Name TIS; the blank added before the call word lets the closing brace
        // match its step.
        text = chunks[0] + QStringLiteral(": ") + front;
        if (chunks.size() > 1)
            text += chunks[1];
        text += QLatin1Char(' ') + callWord;
    }

    // The order matters: replacing separators and braces can leave two blanks side by side, which
    // the last step joins. A message without a call word is cleaned up as well.
    static const char *const steps[][2] = {
        {" | ", " "}, {" { ", " "}, {" } ", " "}, {" :", ":"}, {"  ", " "},
    };
    for (const auto &step : steps)
        text = replaceAllNoCase(text, QString::fromLatin1(step[0]), QString::fromLatin1(step[1]));
    return text;
}

QString GetMonthAbbreviation(int64_t month) {
    static const char *const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Months count from 1; the check keeps the index below inside the table.
    if (month < 1 || month > 12)
        return QStringLiteral("???");
    return QString::fromLatin1(names[month - 1]);
}

} // namespace ale
