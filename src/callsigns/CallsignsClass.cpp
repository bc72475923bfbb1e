/*
 * Fills a lookup table from callsign files and uses it to annotate message addresses. Loading
 * parses each line into an entry under its upper-case callsign and marks repeats, within one file
 * or across several, until the table is cleared. Annotating splits a message into parts, looks up
 * the address of each and puts the message together again. Both sides share the one table, and a
 * lookup may rewrite a repeated entry in it. Until a table exists, parts pass through unchanged.
 */
#include "callsigns/CallsignsClass.h"

#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/TextFiles.h"

#include <QDir>
#include <QFileInfo>

namespace ale {
namespace {

const QString kPartSeparator = QStringLiteral(" | ");
const QString kCannotOpen = QStringLiteral("Could not find/open callsign file");

struct Head {
    QString prefix; // as the part begins, e.g. "TO "
    QString word;   // e.g. "TO"
};

// The space in the prefix keeps a word such as "TOM" from matching "TO". Matching ignores case,
// but the word is written back from here, so an annotated "to " comes out as "TO".
const Head kHeads[] = {{QStringLiteral("TO "), QStringLiteral("TO")},
                       {QStringLiteral("TIS "), QStringLiteral("TIS")},
                       {QStringLiteral("TWAS "), QStringLiteral("TWAS")}};

} // namespace

void CallsignsClass::ClearCallsigns() { dict_.emplace(); }

std::optional<CallsignsClass::Entry> CallsignsClass::find(const QString &callsign) const {
    if (!dict_)
        return std::nullopt;
    const auto it = dict_->constFind(callsign.toUpper());
    if (it == dict_->constEnd())
        return std::nullopt;
    return *it;
}

// Fields are taken in order: callsign, organisation, details. Empty fields are skipped, so doubled
// tabs count as one, and a field left blank lets the next one take its place. The state stops at
// 3, so further fields join the details with spaces: with tabs between them, AB1, Org, north, base
// gives the details "north base".
void CallsignsClass::addLine(QStringView line) {
    QStringView key, organisation;
    QString details;
    int state = 0;
    for (const QStringView field : line.tokenize(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        switch (state) {
        case 0: key = field; break;
        case 1: organisation = field; break;
        case 2: details = field.toString(); break;
        default:
            details += QLatin1Char(' ');
            details += field;
            break;
        }
        state = std::min(state + 1, 3);
    }
    QString upperKey = key.toString().toUpper();
    // This must be asked before the insert, which replaces the old entry. A repeated callsign
    // loses its organisation to the duplicate mark, while the details are those of the last line
    // read.
    const bool repeated = dict_->contains(upperKey);
    dict_->insert(std::move(upperKey),
                  Entry{repeated ? kDuplicate : organisation.toString(), std::move(details)});
}

void CallsignsClass::ReadFromFile(const QString &path) {
    // The table is created before the path is checked, so even a failed load leaves one behind.
    if (!dict_)
        ClearCallsigns();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        dialogs_.messageBox(kCannotOpen);
        return;
    }
    // The whole file is read and checked first, so a file that is refused
    // adds nothing.
    const TextFileContent content = readTextFile(path);
    switch (content.status) {
    case TextFileStatus::Read: break;
    case TextFileStatus::Unreadable: dialogs_.messageBox(kCannotOpen); return;
    case TextFileStatus::TooLarge:
    case TextFileStatus::NotText:
        dialogs_.messageBox(callsignFileRefusedText(path, textFileRefusalText(content)));
        return;
    }
    // The line count is an upper bound on new entries, so the table need not grow again while it
    // fills.
    dict_->reserve(dict_->size() + content.lines.size());
    for (const QStringView line : content.lines)
        addLine(line);
    const QString name = QFileInfo(path).fileName();
    if (settings_.prefsDisplayInfoInDecodeArea)
        decodeArea_.appendText(decimalText(content.lines.size()) + QStringLiteral(" callsigns loaded from ") +
                               name + QStringLiteral(" with a new total of ") + decimalText(dict_->size()) +
                               QStringLiteral(" unique") + lineEnd());
    // Skipped lines are reported even when the display setting is off.
    if (content.longLinesSkipped > 0)
        decodeArea_.appendText(longCallsignLinesText(content.longLinesSkipped, name) + lineEnd());
}

QString callsignFileRefusedText(const QString &path, const QString &why) {
    return QStringLiteral("Callsign file ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
           QStringLiteral(" not loaded: ") + why;
}

QString longCallsignLinesText(int64_t count, const QString &fileName) {
    return decimalText(count) + (count == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) +
           QStringLiteral(" longer than ") + decimalText(TextFileLimits{}.maxLineChars) +
           QStringLiteral(" characters skipped in ") + fileName;
}

QString CallsignsClass::DescribeCallsigns(const QString &message) {
    if (message.isEmpty())
        return QString();
    // "TO AB1 | TIS CD2" becomes two parts, each annotated on its own.
    QStringList parts = message.split(kPartSeparator);
    for (QString &part : parts)
        part = DescribeCallsign(part);
    return parts.join(kPartSeparator);
}

QString CallsignsClass::DescribeCallsign(const QString &part) {
    const Settings &s = settings_;
    const QString separator = s.prefsMsgDisplayFormat == 4 ? QStringLiteral("\t") : QStringLiteral(" ");
    if (!dict_)
        return part;
    for (const Head &head : kHeads) {
        if (!part.startsWith(head.prefix, Qt::CaseInsensitive))
            continue;
        // Everything after the prefix is the address, so any extra text behind the callsign makes
        // the lookup miss and the part comes back as it was.
        const QString address = part.mid(head.prefix.size());
        auto it = dict_->find(address.toUpper());
        if (it == dict_->end())
            return part;
        // The duplicate mark becomes the readable text on first use. The iterator points into the
        // table, so the change stays for later lookups, and the details go because they belong to
        // just one of the lines.
        if (it->organisation.compare(kDuplicate, Qt::CaseInsensitive) == 0) {
            it->organisation = kAmbiguous;
            it->details.clear();
        }
        QString annotation = address + QStringLiteral(" { ");
        // The levels add up. With a space as separator, "TO AB1" gives "TO AB1 { Org } " at level
        // 1 and "TO AB1 { Org details } " at level 2.
        if (s.prefsLookupCallsigns >= 1)
            annotation += it->organisation;
        if (s.prefsLookupCallsigns >= 2)
            annotation += separator + it->details;
        annotation += QStringLiteral(" } ");
        return head.word + separator + annotation;
    }
    return part;
}

} // namespace ale
