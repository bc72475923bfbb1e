#include "mainwindow/DecodeReplay.h"

#include "ale/DecodeIntake.h"
#include "ale/DecodeLine.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/FwDate.h"
#include "core/NumberText.h"
#include "core/TextFiles.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <vector>

namespace ale {
namespace {

constexpr qsizetype kTimeColumns = 12;

// Heartbeats within this many seconds before a pending call's dead time
// runs out are sent one by one, so rounding in the comparison never
// matters; all earlier ones are stepped over.
constexpr double kHeartbeatMargin = 2.0;

// How many +1.0 steps from clock the plain loop takes without rounding: the
// results stay within the clock's binade (at or above 1), or at or below 0
// (from -1 down). 0 where a step may round.
double exactSteps(double clock) {
    constexpr double kLimit = 4503599627370496.0; // 2^52: steps of 1 still exact below it
    if (clock >= 1.0 && clock < kLimit) {
        int exponent = 0;
        std::frexp(clock, &exponent);
        const double binadeEnd = std::ldexp(1.0, exponent);
        return std::ceil(binadeEnd - clock) - 1.0; // the difference is exact
    }
    if (clock <= -1.0 && clock > -kLimit)
        return std::floor(-clock);
    return 0.0;
}

QString readLineOrEmpty(TextLineReader &reader) { return reader.readLine().value_or(QString()); }

// A line longer than a decode line whose surplus characters in front are all
// blanks (copied from an indented text, a rendered manual page say) is read
// as the decode line it ends with; any other line is read as it is.
QString withoutIndent(const QString &line) {
    const qsizetype surplus = line.size() - kDecodeLineLength;
    if (surplus <= 0)
        return line;
    for (qsizetype i = 0; i < surplus; ++i) {
        if (line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t'))
            return line;
    }
    return line.mid(surplus);
}

} // namespace

double stepClockUntil(double clock, double target) {
    while (target > clock) {
        const double span = exactSteps(clock);
        if (span < 2.0) {
            clock += 1.0;
            continue;
        }
        // The fewest exact steps that reach the target, at most span: start
        // from the rounded difference and correct it by exact comparisons.
        double steps = std::ceil(target - clock);
        if (!(steps >= 1.0))
            steps = 1.0;
        steps = std::min(steps, span);
        while (steps > 1.0 && clock + (steps - 1.0) >= target)
            steps -= 1.0;
        while (steps < span && clock + steps < target)
            steps += 1.0;
        clock += steps;
    }
    return clock;
}

QString channelCountRefusedLine(int64_t count) {
    return QStringLiteral("Decode file not fed: channel count ") + decimalText(count) +
           QStringLiteral(" is outside 0 to ") + decimalText(DecodeReplay::kMaxChannels);
}

QString noDecodeLinesLine(const QString &path) {
    return QStringLiteral("No decode lines found in ") + QDir::toNativeSeparators(path) +
           QStringLiteral(": a decode line has 27 characters in fixed columns (1-12 time, 13-18 channel, "
                          "19 word type, 20-25 word, 26-27 bit errors)");
}

DecodeReplay::DecodeReplay(DecodeIntake &intake, const Settings &settings, DecodeArea &decodeArea,
                           ListSink installList)
    : intake_(intake), settings_(settings), decodeArea_(decodeArea), installList_(std::move(installList)) {}

bool DecodeReplay::run(const QString &path) {
    const std::unique_ptr<QFile> file = openTextForReading(path);
    TextLineReader reader(*file);

    const int64_t count = toInt64(readNumber(readLineOrEmpty(reader)));
    if (count < 0 || count > kMaxChannels) {
        decodeArea_.appendText(channelCountRefusedLine(count) + lineEnd());
        return false;
    }
    // Lines missing at the end of the file read as empty: frequency 0.0. The
    // list holds them without their being read one by one, so a large count
    // in a short file costs no more than the file.
    std::vector<double> frequencies;
    for (int64_t k = 0; k < count && !reader.atEnd(); ++k)
        frequencies.push_back(readNumber(readLineOrEmpty(reader)));
    const FrequencyList list = FrequencyList::fromEntries(frequencies, count);
    if (installList_)
        installList_(list);

    double clock = 0.0; // 0.0: not set yet
    bool anyDecodeLine = false;
    while (!reader.atEnd()) {
        const QString line = withoutIndent(readLineOrEmpty(reader));
        anyDecodeLine = anyDecodeLine || readDecodeLine(line).has_value();
        const double time = readNumber(QStringView(line).left(kTimeColumns));
        if (clock == 0.0)
            clock = time;
        else if (time > clock)
            clock = advanceClock(clock, time);
        intake_.ProcessDecode(line, list.entries());
        intake_.ParseDecode(line, list.entries());
    }
    intake_.ParseHeartbeat(9, clock + kUnixTo1904);
    intake_.CloseOpenCalls(clock + kUnixTo1904);
    if (!anyDecodeLine)
        decodeArea_.appendText(noDecodeLinesLine(path) + lineEnd());
    return true;
}

double DecodeReplay::advanceClock(double clock, double time) {
    const auto deadTime = static_cast<double>(settings_.prefsEndOfTxDeadTime);
    while (time > clock) {
        const std::optional<double> oldest = oldestPendingWordTime();
        if (!oldest)
            return stepClockUntil(clock, time); // nothing left to close
        const double near = *oldest + deadTime - kHeartbeatMargin;
        if (near > clock) {
            clock = stepClockUntil(clock, std::min(time, near));
            continue;
        }
        intake_.ParseHeartbeat(8, clock + kUnixTo1904);
        clock += 1.0;
    }
    return clock;
}

std::optional<double> DecodeReplay::oldestPendingWordTime() {
    ParserDictionary &parsers = intake_.parserDictionary();
    std::optional<double> oldest;
    for (const double key : parsers.keys()) {
        const AleParserClass *parser = parsers.find(key);
        if (!parser || parser->lastTimeStamp() == 0.0)
            continue;
        // Parsers keep word times since 1904; the clock runs in Unix seconds.
        const double unixTime = parser->lastTimeStamp() - kUnixTo1904;
        if (!oldest || unixTime < *oldest)
            oldest = unixTime;
    }
    return oldest;
}

} // namespace ale
