#pragma once
// The message assembler of one signed channel frequency. It follows the word
// order of an ALE transmission (first address word under TO, TIS or TWAS, up
// to four extension words under DATA and REP, link-quality CMD words, FROM)
// and returns the text of a call when a word completes it; a call that simply
// stops is closed by the end-of-transmission time-out in Heartbeat. It also
// holds the channel's duplicate and minimum-word filters.
//
// Call text: the call type, a blank and the address words run together; the
// parts of one transmission joined by " | "; a missing address word shown as
// "___"; a decoded command as the second part; each address cut at its first
// "@" fill character.
//
// The dead time and the filters are read from the settings at every use, so a
// change applies from the next word on.

#include <QString>
#include <cstdint>

namespace ale {

struct Settings;

inline const QString kMissingWordMark = QStringLiteral("___");
inline const QString kPartSeparator = QStringLiteral(" | ");

class AleParserClass {
public:
    // Made by the decode intake on the first word of a signed channel
    // frequency in Hz (negative for lower sideband).
    AleParserClass(const Settings &settings, int64_t channelNum, double freq);

    // Takes one word; returns the finished call text or the empty text.
    // maxBerOut receives the largest BER so far, except for a repeated word.
    QString AddWord(double time, int64_t preamble, const QString &word, int64_t ber, int64_t &maxBerOut);

    // End-of-transmission time-out: a kind-8 heartbeat at least the dead time
    // after the latest word closes the pending call and returns its text.
    // maxBerOut always receives the largest BER as it stood before the call.
    QString Heartbeat(int64_t kind, double time, int64_t &maxBerOut);
    // The end of the data: the pending call, if any, is closed as the
    // time-out closes it, whatever the time since its latest word.
    QString CloseAtEndOfData(int64_t &maxBerOut);

    // Drops a text equal to the channel's previous one unless more than 60 s
    // of word time lie between the two checks, in either direction (a
    // recording older than the previous one is not a repeat of it).
    QString CheckForDuplicateMessage(const QString &message);
    // The next text is no repeat of any before it.
    void forgetPrintedMessage() { lastParseResult_.clear(); }
    // Drops a text built from fewer received words than the minimum.
    QString DidWeGetEnoughWords(const QString &message);

    // The text shown for a CMD word: a link-quality report for a word whose
    // first character is "a", else the three codes in hexadecimal.
    static QString DecodeCmdMsg(const QString &word);

    int64_t channelNum() const { return channelNum_; }
    double freq() const { return freq_; }
    double freqKhz() const { return freqKhz_; }
    const QString &mode() const { return mode_; }

    int64_t state() const { return state_; }
    int64_t maxBer() const { return maxBer_; }
    double lastTimeStamp() const { return lastTimeStamp_; }
    int64_t numbersOfWordsRx() const { return numbersOfWordsRx_; }

private:
    QString FormOurReturnMessage();
    // Forms the pending call's text and leaves the assembler idle.
    QString closePendingCall();
    void NewMessagePart(const QString &part);
    void Clear_variables();

    void openAddress(const QString &word, const QString &callType);
    void clearAddressWords();
    static void mark(QString &field);
    QString applyTransition(int64_t preamble, const QString &word);
    QString completeCall();

    const Settings &settings_;

    // Creation values.
    int64_t channelNum_ = 0;
    double freq_ = 0;
    double freqKhz_ = 0;
    QString mode_;

    // Assembly.
    int64_t state_ = 0;
    QString msg1_, msg2_, msg3_, msg4_, msg5_;
    int64_t lastPreamble_ = 0;
    QString lastMsg_;
    QString type_;
    double lastTimeStamp_ = 0;
    bool lastWasTo_ = false;
    QString previousMessagePart_;
    int64_t maxBer_ = 0;
    QString commandString_;

    // Filters.
    QString lastParseResult_;
    int64_t numbersOfWordsRx_ = 0;
    double lastMsgPrintTimestamp_ = 0;
    double currentTimestamp_ = 0;
};

} // namespace ale
