/*
 * Turns decoded words and heartbeats into finished message lines through one assembler per channel
 * frequency. A decode line is read, its channel number is turned into a frequency, and the
 * assembler found or made for that frequency takes the word; the text it gives back goes through
 * the filters and then the layout. Heartbeats and the end of data reach the same filters through
 * closeCalls, which visits the assemblers in the order they were made. The map and the order list
 * must hold the same keys, so both are changed together.
 */
#include "ale/ParserDictionary.h"

#include "ale/CallsignDescriber.h"
#include "ale/MessageFormats.h"
#include "ale/RawWordLog.h"
#include "ale/VisibleText.h"
#include "core/LineEnd.h"

#include <cmath>

namespace ale {

// Keys compare by value: 0.0 and -0.0 are one key, and so are all NaNs, so a
// bad frequency can never make the table grow without bound.
std::size_t ParserDictionary::KeyHash::operator()(double key) const {
    // Keys that compare equal must hash equal. NaNs can differ in their bits, so they all get one
    // fixed hash.
    if (std::isnan(key))
        return 1;
    if (key == 0.0)
        return 0;
    return std::hash<double>()(key);
}

bool ParserDictionary::KeyEqual::operator()(double a, double b) const {
    // A NaN is unequal to itself under ==. Without the second test each lookup of a NaN key would
    // miss, and findOrCreate would make a new assembler every time.
    return a == b || (std::isnan(a) && std::isnan(b));
}

AleParserClass *ParserDictionary::find(double freq) {
    const auto it = parsers_.find(freq);
    return it == parsers_.end() ? nullptr : it->second.get();
}

bool ParserDictionary::contains(double freq) const { return parsers_.contains(freq); }

AleParserClass &ParserDictionary::findOrCreate(double freq, int64_t channelNum) {
    if (AleParserClass *parser = find(freq))
        return *parser;
    auto parser = std::make_unique<AleParserClass>(settings_, channelNum, freq);
    // Taken before the move empties the pointer. The assembler itself stays where it is on the
    // heap, so the reference holds when the map grows and ends only with clear().
    AleParserClass &ref = *parser;
    parsers_.emplace(freq, std::move(parser));
    order_.push_back(freq);
    return ref;
}

void ParserDictionary::clear() {
    parsers_.clear();
    order_.clear();
}

void ParserDictionary::forgetPrintedMessages() {
    for (auto &[key, parser] : parsers_)
        parser->forgetPrintedMessage();
}

QString ParserDictionary::parseDecodeLine(QStringView line, std::span<const double> freqList) {
    const std::optional<DecodeLineFields> fields = readDecodeLine(line);
    // The channel test keeps the index below in range: with 4 frequencies, channels 0 to 3 go on
    // and 4 stops here.
    if (!fields || !isValidChannel(fields->channel, static_cast<int64_t>(freqList.size())))
        return QString();
    return parseWord(*fields, freqList[static_cast<std::size_t>(fields->channel)]);
}

QString ParserDictionary::parseWord(const DecodeLineFields &fields, double freqHz) {
    AleParserClass &parser = findOrCreate(freqHz, fields.channel);
    int64_t ber = 0;
    QString text = parser.AddWord(fields.time, fields.preamble, fields.word, fields.ber, ber);
    // The filters see the bare text; frequency, date and error count are added only to what they
    // let through.
    text = filterFinishedMessage(parser, text, describer_, settings_);
    if (text.isEmpty())
        return QString();
    return messageLine(parser, fields.date(), ber, text, settings_);
}

void ParserDictionary::distributeHeartbeat(int64_t kind, double time, const MessageLineSink &showLine,
                                           RawWordLog *rawLog) {
    if (kind != 8 && kind != 9)
        return;
    if (rawLog)
        rawLog->writeHeartbeat(kind, time);
    closeCalls(
        time,
        [kind, time](AleParserClass &parser, int64_t &ber) { return parser.Heartbeat(kind, time, ber); },
        showLine, rawLog);
}

void ParserDictionary::closeOpenCalls(double time, const MessageLineSink &showLine, RawWordLog *rawLog) {
    closeCalls(
        time, [](AleParserClass &parser, int64_t &ber) { return parser.CloseAtEndOfData(ber); }, showLine,
        rawLog);
}

void ParserDictionary::closeCalls(double time, const CallCloser &close, const MessageLineSink &showLine,
                                  RawWordLog *rawLog) {
    // A copy, because showLine runs foreign code in the middle of the loop. Should that change the
    // table, the loop still walks its own list, and a key that has gone is skipped by the null
    // test.
    const std::vector<double> keyList = order_;
    for (const double key : keyList) {
        AleParserClass *parser = find(key);
        if (!parser)
            continue;
        int64_t ber = 0;
        QString text = close(*parser, ber);
        text = filterFinishedMessage(*parser, text, describer_, settings_);
        // Stricter than parseWord, which drops only the empty text: a single character is not
        // shown on this path either.
        if (text.size() <= 1)
            continue;
        const QString line = messageLine(*parser, FwDate(time), ber, text, settings_);
        if (rawLog)
            rawLog->writeMessageLine(line);
        showLine(line);
    }
}

QString filterFinishedMessage(AleParserClass &parser, const QString &text, CallsignDescriber *describer,
                              const Settings &settings) {
    QString result = text;
    // The duplicate test gets the text before annotation, so what the describer adds plays no part
    // in it. The minimum-word test comes last and gets the annotated text.
    if (!result.isEmpty())
        result = parser.CheckForDuplicateMessage(result);
    result = describeWhenLookupIsOn(result, describer, settings);
    if (!result.isEmpty())
        result = parser.DidWeGetEnoughWords(result);
    return result;
}

QString messageLine(const AleParserClass &parser, const FwDate &date, int64_t ber, const QString &text,
                    const Settings &settings) {
    // Only the message goes through visibleText. The line end is added afterwards, as its control
    // characters would otherwise be replaced by names too.
    return OurFormatMessageString(settings, frequencyText(parser.freqKhz(), parser.mode()), date, ber,
                                  visibleText(text)) +
           lineEnd();
}

} // namespace ale
