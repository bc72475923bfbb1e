/*
 * Takes decode lines along two independent paths, each reading and checking the line itself:
 * ProcessDecode shows the raw word, ParseDecode feeds the parsers and shows a completed message.
 * Messages closed by a heartbeat or by the end of the data come back through a callback, so they
 * reach the area and the log the same way as completed ones.
 */
#include "ale/DecodeIntake.h"

#include "ale/DecodeLine.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/NumberText.h"

#include <optional>

namespace ale {
namespace {

// The frequency of a read line's channel, or nothing for a channel outside
// the list (negative numbers included).
std::optional<double> channelFrequency(const DecodeLineFields &fields, std::span<const double> freqList) {
    // Must come before the cast below, which would turn a negative channel into a huge index.
    if (!isValidChannel(fields.channel, static_cast<int64_t>(freqList.size())))
        return std::nullopt;
    return freqList[static_cast<std::size_t>(fields.channel)];
}

} // namespace

void DecodeIntake::ProcessDecode(QStringView line, std::span<const double> freqList) {
    const std::optional<DecodeLineFields> fields = readDecodeLine(line);
    if (!fields)
        return;
    const std::optional<double> freq = channelFrequency(*fields, freqList);
    if (!freq) {
        // This notice goes to the decode area only; it is not logged. ParseDecode skips such a
        // line silently.
        decodeArea_.appendText(QStringLiteral("Invalid channel number: ") + decimalText(fields->channel) +
                               lineEnd());
        return;
    }
    const QString text = rawWordLine(*fields, *freq);
    decodeArea_.appendText(text);
    host_.scrollDecodeAreaToEnd();
    writeLog(text);
    trimDecodeArea();
}

void DecodeIntake::trimDecodeArea() {
    if (host_.decodeTextLength() <= kTrimAbove)
        return;
    // Cutting well below the limit leaves room for 50,000 characters, so the whole text is not
    // replaced again at the next line.
    host_.setDecodeText(host_.decodeText().right(kKeepAfterTrim));
    host_.scrollDecodeAreaToEnd();
}

QString DecodeIntake::ParseDecode(QStringView line, std::span<const double> freqList) {
    const std::optional<DecodeLineFields> fields = readDecodeLine(line);
    if (!fields)
        return QString();
    const std::optional<double> freq = channelFrequency(*fields, freqList);
    if (!freq)
        return QString();
    const QString printed = parsers_.parseWord(*fields, *freq);
    if (printed.isEmpty())
        return QString();
    showMessageLine(printed);
    return printed;
}

// Does not trim, so message lines can push the area past its limit until the next raw word line.
void DecodeIntake::showMessageLine(const QString &line) {
    decodeArea_.appendText(line);
    if (settings_.prefsAutoScrollMessagesWindows)
        host_.scrollDecodeAreaToEnd();
    writeLog(line);
}

void DecodeIntake::writeLog(const QString &line) {
    if (!logging_)
        return;
    // Counted after the write, so a line whose write throws is not included.
    host_.writeDecodeLog(line);
    ++loggedLines_;
}

void DecodeIntake::ParseHeartbeat(int64_t kind, double time) {
    parsers_.distributeHeartbeat(
        kind, time, [this](const QString &line) { showMessageLine(line); }, &rawLog_);
}

void DecodeIntake::CloseOpenCalls(double time) {
    parsers_.closeOpenCalls(
        time, [this](const QString &line) { showMessageLine(line); }, &rawLog_);
}

void DecodeIntake::SaveRawAleWord(QStringView line, const QString &parseResult,
                                  std::span<const double> freqList) {
    rawLog_.SaveRawAleWord(line, parseResult, freqList);
}

} // namespace ale
