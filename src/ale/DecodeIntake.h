#pragma once
// The decode intake: where each decode line of the decoder library (or of a
// decode replay) enters the message paths. ProcessDecode shows a line as a
// raw word line and keeps the decode area below its size limit; ParseDecode
// hands the line's word to the assembler of its channel frequency and shows
// and logs the message line the word completed; ParseHeartbeat hands the
// recording time to every assembler and shows the messages a time-out
// closed; SaveRawAleWord passes a line and its result to the raw-word log.
//
// Lines are appended to the decode area the intake is handed; what else it
// needs of the main window (the area's text, scrolling, the decode log) it
// asks of its IntakeHost. The settings are read at every line. The channel list a line's channel
// number indexes is handed in with every call: it is the list in force when
// the line is read.

#include "ale/ParserDictionary.h"
#include "ale/RawWordLog.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>

namespace ale {

class DecodeArea;
struct Settings;

// What the intake needs of the main window besides appending to its decode area.
class IntakeHost {
public:
    virtual ~IntakeHost() = default;
    // The decode area's whole text and its length in characters.
    virtual QString decodeText() const = 0;
    virtual qsizetype decodeTextLength() const = 0;
    virtual void setDecodeText(const QString &text) = 0;
    // Brings the end of the decode area into view.
    virtual void scrollDecodeAreaToEnd() = 0;
    // Writes a line, unchanged, to the open decode log; nothing while no log
    // is open. A write failure throws IoError.
    virtual void writeDecodeLog(const QString &line) = 0;
};

class DecodeIntake {
public:
    // A raw word line that leaves more than kTrimAbove characters in the area
    // cuts it to its last kKeepAfterTrim characters.
    static constexpr qsizetype kTrimAbove = 200'000;
    static constexpr qsizetype kKeepAfterTrim = 150'000;

    DecodeIntake(IntakeHost &host, const Settings &settings, DecodeArea &decodeArea)
        : host_(host), settings_(settings), decodeArea_(decodeArea), parsers_(settings) {}

    // Window1.parserDictionary: one assembler per signed channel frequency.
    ParserDictionary &parserDictionary() { return parsers_; }
    // Window1.rawWordLoggingStream's log.
    RawWordLog &rawWordLog() { return rawLog_; }

    // Window1.ProcessDecode: the raw word line of a 27-character line, or
    // "Invalid channel number: " and the number for a channel outside the list.
    void ProcessDecode(QStringView line, std::span<const double> freqList);
    // Window1.ParseDecode: the message line the word completed (with its line
    // end), or the empty text. Lines of another length and channels outside
    // the list change nothing.
    QString ParseDecode(QStringView line, std::span<const double> freqList);
    // Window1.ParseHeartbeat: kind 8 (recording time advanced) or 9 (end of
    // data) at `time`, seconds since 1904-01-01, to every assembler; each
    // time-out message is shown as a word-completed one is.
    void ParseHeartbeat(int64_t kind, double time);
    // The end of the data at `time`: every call still pending is closed,
    // shown and logged as a time-out message stamped with `time`.
    void CloseOpenCalls(double time);
    // Window1.SaveRawAleWord.
    void SaveRawAleWord(QStringView line, const QString &parseResult, std::span<const double> freqList);

    // Whether lines go to the decode log as well as to the decode area (they
    // do unless told otherwise): a recording processed again after an
    // interrupted run shows again what it had logged, without logging it twice.
    void setLogging(bool logging) { logging_ = logging; }
    // How many lines were handed to the decode log so far.
    uint64_t loggedLines() const { return loggedLines_; }

private:
    void trimDecodeArea();
    // Appends a message line, scrolls to it while auto-scroll is on and
    // writes it to the decode log.
    void showMessageLine(const QString &line);
    void writeLog(const QString &line);

    IntakeHost &host_;
    const Settings &settings_;
    DecodeArea &decodeArea_;
    ParserDictionary parsers_;
    RawWordLog rawLog_;
    bool logging_ = true;
    uint64_t loggedLines_ = 0;
};

} // namespace ale
