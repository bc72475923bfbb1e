#pragma once
// Helpers shared by the message-assembly tests: plain message settings, words
// written as "TO ABC", and a fake callsign store.

#include "ale/AleParserClass.h"
#include "ale/CallsignDescriber.h"
#include "ale/DecodeLine.h"
#include "config/Settings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace ale::test {

// Settings under which a finished message comes out as it was formed: a dead
// time of 4 s, no duplicate, minimum-word or incomplete filter, no callsign
// lookup, the space-delimited layout without neat formatting, no scrolling.
inline void usePlainMessageSettings(Settings &s) {
    s.prefsEndOfTxDeadTime = 4;
    s.prefsRejectIncompleteMessages = false;
    s.prefsPrintDupes = false;
    s.prefsReqMinNumberOfWords = 0;
    s.prefsLookupCallsigns = 0;
    s.prefsMsgDisplayFormat = 0;
    s.prefsNeatFormatting = false;
    s.prefsAutoScrollMessagesWindows = false;
}

// The preamble value of a word-type name.
inline int64_t preambleOf(const QString &name) {
    for (int64_t p = 0; p <= 7; ++p)
        if (wordTypeName(p) == name)
            return p;
    return -1;
}

// A link-quality CMD word whose value is b2 * 128 + b3.
inline QString lqaWord(int b2, int b3) {
    return QStringLiteral("a") + QChar(static_cast<char16_t>(b2)) + QChar(static_cast<char16_t>(b3));
}

// What a word sequence produced: the texts returned by AddWord (with the index
// of the word) and the text of the time-out that followed.
struct Outcome {
    std::vector<std::pair<int, QString>> byWord;
    QString atTimeout;
};

// Gives the words ("TO ABC", "DATA D@@"; a CMD word may be given as a
// ready-made text) one second apart, then the first heartbeat late enough to
// close the call under the dead time of `settings`, the parser's settings.
inline Outcome runWords(AleParserClass &parser, const Settings &settings,
                        const std::vector<std::pair<QString, QString>> &words, double start = 1000.0) {
    Outcome outcome;
    double t = start;
    for (std::size_t i = 0; i < words.size(); ++i, t += 1.0) {
        int64_t ber = 0;
        const QString text = parser.AddWord(t, preambleOf(words[i].first), words[i].second, 0, ber);
        if (!text.isEmpty())
            outcome.byWord.emplace_back(static_cast<int>(i), text);
    }
    int64_t ber = 0;
    outcome.atTimeout =
        parser.Heartbeat(8, t - 1.0 + static_cast<double>(settings.prefsEndOfTxDeadTime), ber);
    return outcome;
}

// Splits "TO ABC, DATA DEF" into its words.
inline std::vector<std::pair<QString, QString>> words(const QString &script) {
    std::vector<std::pair<QString, QString>> result;
    for (const QString &item : script.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const qsizetype blank = item.indexOf(QLatin1Char(' '));
        result.emplace_back(item.left(blank), item.mid(blank + 1));
    }
    return result;
}

// A callsign store that annotates every address-bearing part with " { ORG } ".
class FakeDescriber : public CallsignDescriber {
public:
    QString DescribeCallsigns(const QString &message) override {
        calls.append(message);
        if (message.isEmpty())
            return message;
        QStringList parts = message.split(QStringLiteral(" | "));
        for (QString &part : parts)
            part += QStringLiteral(" { ORG } ");
        return parts.join(QStringLiteral(" | "));
    }
    QStringList calls;
};

} // namespace ale::test
