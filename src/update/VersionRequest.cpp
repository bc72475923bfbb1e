/*
 * Turns version data into the server request's query and turns the server's reply into a decision
 * to offer a release. On the way out, the program number, version digits and kernel version become
 * fixed-width fields that are joined without separators. On the way back, the reply's first word
 * must be a dotted version, newer than the running one and different from the skipped one, before
 * a dialog is built for it. A skipped release is stored as its digits without points, so reading
 * it back needs either the kept text or a search through the possible spellings. No state is held
 * between calls.
 */
#include "update/VersionRequest.h"

#include "core/NumberText.h"

#include <QSysInfo>
#include <algorithm>

namespace ale {
namespace {

// The number of plain digits at the start of a text, 0 when there is none.
int64_t leadingDigits(QStringView text) {
    int64_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Stops while value * 10 + 9 still fits in 64 bits, so an overlong number keeps its
        // leading digits instead of overflowing.
        if (value > (INT64_MAX - 9) / 10)
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// A number in decimal with at least `width` digits (leading zeros added).
QString zeroPadded(int64_t value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

OsVersion parseKernelVersion(QStringView text) {
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    OsVersion os;
    os.major = leadingDigits(text);
    // Without a point the minor number stays 0. In "6.1.0-18-amd64" the text after the first point
    // is "1.0-18-amd64", which reads as 1.
    if (dot >= 0)
        os.minor = leadingDigits(text.mid(dot + 1));
    return os;
}

OsVersion kernelVersion() { return parseKernelVersion(QSysInfo::kernelVersion()); }

QString VersionRequestFields::joined() const { return programNumber + version + OS + osVersion; }

QString versionDigits(int64_t major, int64_t minor, int64_t bug) {
    return QString::number(major) + QString::number(minor) + QString::number(bug);
}

VersionRequestFields buildVersionRequest(int64_t programNumber, const QString &digits,
                                         int64_t lastUpdateCheckVersion, OsVersion os) {
    VersionRequestFields fields;
    fields.OS = QString(QLatin1Char(kOsLetter));
    fields.osVersion = zeroPadded(os.major, 2) + zeroPadded(os.minor, 2);
    fields.version = digits;
    // With digits "111" and a skipped 120 the request carries "120"; a stored 0 leaves the
    // program's own digits in place.
    if (static_cast<double>(lastUpdateCheckVersion) > readNumber(digits))
        fields.version = decimalText(lastUpdateCheckVersion);
    fields.programNumber = zeroPadded(programNumber, 4);

    // Padding sets only a minimum width, so longer values are cut here to keep each field at its
    // place in the joined text: version 1.10.0 gives "1100" and is sent as "110".
    fields.programNumber.truncate(4);
    fields.version.truncate(3);
    fields.OS.truncate(1);
    fields.osVersion.truncate(4);
    return fields;
}

QString versionRequestPathAndQuery(const VersionRequestFields &fields) {
    return QStringLiteral("/version/versionb.html?p=") + fields.joined();
}

QString versionReply(QStringView body) {
    qsizetype end = 0;
    while (end < body.size() && !body[end].isSpace())
        ++end;
    return body.left(end).toString();
}

bool isLatestReply(const QString &reply) {
    return reply.compare(QLatin1String("LATEST"), Qt::CaseInsensitive) == 0;
}

bool isVersionText(const QString &reply) {
    const auto isAsciiDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // Empty parts are kept by the split, so "2.", "1..2" and an empty reply each contain an empty
    // number and are rejected.
    const QList<QStringView> numbers = QStringView(reply).split(QLatin1Char('.'));
    return std::all_of(numbers.begin(), numbers.end(), [&](QStringView number) {
        return !number.isEmpty() && std::all_of(number.begin(), number.end(), isAsciiDigit);
    });
}

namespace {

// The numbers of a dotted version, each without leading zeros, so that two
// numbers of any length compare as numbers: the longer is the larger, and
// numbers of one length compare digit by digit.
QList<QStringView> versionNumbers(QStringView version) {
    // The views point into the caller's text, which must outlive the list. A number of only zeros
    // becomes empty, equal to the empty view that isNewerVersion uses for a missing number.
    QList<QStringView> numbers = version.split(QLatin1Char('.'));
    for (QStringView &number : numbers) {
        while (number.startsWith(QLatin1Char('0')))
            number = number.mid(1);
    }
    return numbers;
}

int compareNumbers(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

bool isNewerVersion(QStringView version, QStringView running) {
    const QList<QStringView> a = versionNumbers(version);
    const QList<QStringView> b = versionNumbers(running);
    // The first differing number decides: for 1.10.0 against 1.9.2 the second pair is "10" and
    // "9", and the longer one wins.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int order =
            compareNumbers(i < a.size() ? a[i] : QStringView(), i < b.size() ? b[i] : QStringView());
        if (order != 0)
            return order > 0;
    }
    return false;
}

namespace {

// Whether two dotted versions name the same release (1.2 and 1.2.0 do).
bool isSameVersion(QStringView a, QStringView b) { return !isNewerVersion(a, b) && !isNewerVersion(b, a); }

// The earliest version newer than running that the digits spell with points
// put between them, no number but 0 itself beginning with 0; empty when none
// does. A stored number has at most 10 digits, so at most 512 spellings.
QString earliestVersionSpelt(const QString &digits, QStringView running) {
    QString earliest;
    const qsizetype gaps = digits.size() - 1;
    // Each bit of points stands for one gap between digits. For "120" the masks 0 to 3 spell 120,
    // 1.20, 12.0 and 1.2.0; against a running 1.1.1 the earliest is 1.2.0. Testing gaps first
    // avoids a negative shift when digits is empty.
    for (uint32_t points = 0; gaps >= 0 && points < (1u << gaps); ++points) {
        QString version;
        bool leadingZero = false;
        qsizetype numberStart = 0;
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (i > 0 && (points & (1u << (i - 1)))) {
                version.append(QLatin1Char('.'));
                // Marks where the current number begins, so a second digit after a 0 is noticed:
                // "105" may be 1.0.5 but not 1.05.
                numberStart = i;
            } else if (i > numberStart && digits[numberStart] == QLatin1Char('0')) {
                leadingZero = true;
            }
            version.append(digits[i]);
        }
        if (!leadingZero && isNewerVersion(version, running) &&
            (earliest.isEmpty() || isNewerVersion(earliest, version)))
            earliest = version;
    }
    return earliest;
}

} // namespace

QString skippedVersionText(const SkippedVersion &skipped, QStringView running) {
    if (skipped.number <= 0)
        return {};
    // The text counts only while it still yields the stored number; if the two disagree, the
    // number wins and its spelling is searched.
    if (isVersionText(skipped.text) && skipNumber(skipped.text) == skipped.number)
        return skipped.text;
    return earliestVersionSpelt(decimalText(skipped.number), running);
}

bool offersVersion(const QString &reply, const SkippedVersion &skipped, QStringView running) {
    if (isLatestReply(reply) || !isVersionText(reply) || !isNewerVersion(reply, running))
        return false;
    const QString skippedText = skippedVersionText(skipped, running);
    // Compared as versions, not as strings, so skipping 1.2.0 also holds back a reply of 1.2,
    // while 1.2.1 is offered.
    return skippedText.isEmpty() || !isSameVersion(reply, skippedText);
}

int64_t skipNumber(const QString &reply) {
    QString digits = reply;
    digits.remove(QLatin1Char('.'));
    return toInt32(readNumber(digits));
}

// The reply goes into the message unchanged. VersionCheck opens the download page on the action
// button, stores the skip on the alternate button and changes nothing on cancel.
DialogSpec newVersionDialog(const QString &reply) {
    DialogSpec dialog;
    dialog.message = QStringLiteral("A new version of this program, ") + reply +
                     QStringLiteral(", is now available. Would you like your web browser to open the "
                                    "download page so you can get a copy?");
    dialog.actionButton = QStringLiteral("Yes");
    dialog.cancelButton = QStringLiteral("Not Now");
    dialog.alternateButton = QStringLiteral("Skip This Version");
    return dialog;
}

} // namespace ale
