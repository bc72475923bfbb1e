#pragma once
// The table of message assemblers: one AleParserClass per signed channel
// frequency in Hz, made on the first word of that frequency and kept until the
// table is emptied ("Clear Parsers"). Keys keep their insertion order, which
// is the order in which a heartbeat visits the channels.
//
// It also carries the two message paths that share one filter chain: a word
// handed to its channel's assembler (the decode intake) and a heartbeat handed
// to every assembler (the end-of-transmission time-out). A finished text
// passes the duplicate filter, the callsign annotation (when a callsign
// describer is attached and lookup is on) and the minimum-word filter, in
// that order, and becomes a message line in the chosen layout. The
// assemblers, the filters and the layout read the settings the table is
// handed.

#include "ale/AleParserClass.h"
#include "ale/DecodeLine.h"
#include "core/FwDate.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace ale {

class CallsignDescriber;
class RawWordLog;
struct Settings;

// Receives one message line, ending in the line end: it goes to the decode
// text area and to the decode log when one is open.
using MessageLineSink = std::function<void(const QString &line)>;

class ParserDictionary {
public:
    explicit ParserDictionary(const Settings &settings) : settings_(settings) {}

    // The callsign store that annotates finished messages from now on, or
    // null for none; it is made after the table, and must outlive it or be
    // detached first.
    void attachCallsignDescriber(CallsignDescriber *describer) { describer_ = describer; }

    AleParserClass *find(double freq);
    bool contains(double freq) const;
    // The assembler of a frequency, made with the channel number of the word
    // that creates it when the frequency has none yet.
    AleParserClass &findOrCreate(double freq, int64_t channelNum);
    // Keys in insertion order.
    const std::vector<double> &keys() const { return order_; }
    std::size_t size() const { return order_.size(); }
    void clear();
    // No assembler's next text counts as a repeat of what it printed before.
    void forgetPrintedMessages();

    // The intake of one decode line: `freqList` holds the channel frequencies
    // in Hz. A line that is not 27 characters long, or whose channel number is
    // negative or not below the list's count, gives the empty text and makes
    // no assembler. Otherwise the message line (with its line end) that the
    // word completed, or the empty text.
    QString parseDecodeLine(QStringView line, std::span<const double> freqList);
    // The same for a line already read whose channel frequency is `freqHz`.
    QString parseWord(const DecodeLineFields &fields, double freqHz);

    // Hands a heartbeat (8: recording time advanced; 9: end of data; any other
    // kind is ignored) to every assembler in key order; each message a
    // time-out closes is given to `showLine`, stamped with the heartbeat's
    // time. `rawLog`, when given, receives the heartbeat and time-out lines.
    void distributeHeartbeat(int64_t kind, double time, const MessageLineSink &showLine,
                             RawWordLog *rawLog = nullptr);
    // The end of the data at `time`: every assembler's pending call is closed
    // as a time-out closes it, through the same filters, stamped with `time`.
    void closeOpenCalls(double time, const MessageLineSink &showLine, RawWordLog *rawLog = nullptr);

private:
    // Asks every assembler in key order to close its call (`close`) and shows
    // what passes the filters, stamped with `time`.
    using CallCloser = std::function<QString(AleParserClass &parser, int64_t &ber)>;
    void closeCalls(double time, const CallCloser &close, const MessageLineSink &showLine,
                    RawWordLog *rawLog);

    struct KeyHash {
        std::size_t operator()(double key) const;
    };
    struct KeyEqual {
        bool operator()(double a, double b) const;
    };

    const Settings &settings_;
    CallsignDescriber *describer_ = nullptr;
    std::vector<double> order_;
    std::unordered_map<double, std::unique_ptr<AleParserClass>, KeyHash, KeyEqual> parsers_;
};

// The filter chain of a finished text: duplicate test, callsign annotation
// by `describer` (none when null), minimum-word test. The empty text means
// nothing to show.
QString filterFinishedMessage(AleParserClass &parser, const QString &text, CallsignDescriber *describer,
                              const Settings &settings);

// The message line of a channel's message, ending in the line end; control
// characters in the message are shown by name (visibleText).
QString messageLine(const AleParserClass &parser, const FwDate &date, int64_t ber, const QString &text,
                    const Settings &settings);

} // namespace ale
