/*
 * Builds the call texts of one channel with a small state machine. AddWord drops an immediate
 * repeat and passes other words to applyTransition, which fills the address fields and returns a
 * text when a call closes; Heartbeat and CloseAtEndOfData close a call that just stops. All of
 * them form the text in FormOurReturnMessage from shared fields, so a call must be formed before
 * those fields are wiped. The two filters judge finished texts by the word count and time AddWord
 * leaves behind.
 */
#include "ale/AleParserClass.h"

#include "ale/DecodeLine.h"
#include "config/Settings.h"
#include "core/NumberText.h"

#include <QStringList>
#include <cmath>

namespace ale {
namespace {

// applyTransition tests 10 to 13 as one range, an address still open for extension words, so 20
// must stay outside it.
constexpr int64_t kStateIdle = 0;
constexpr int64_t kStateFirstWord = 10;
constexpr int64_t kStateFirstData = 11;
constexpr int64_t kStateFirstRep = 12;
constexpr int64_t kStateSecondData = 13;
constexpr int64_t kStateAfterFrom = 20;

constexpr double kDuplicateWindowSeconds = 60.0;

bool sameText(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// An address up to, not including, its first "@" fill character.
QString cutAtFill(const QString &address) {
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at < 0 ? address : address.left(at);
}

} // namespace

AleParserClass::AleParserClass(const Settings &settings, int64_t channelNum, double freq)
    : settings_(settings), channelNum_(channelNum), freq_(freq), freqKhz_(std::fabs(freq) / 1000.0),
      mode_(freq < 0 ? QStringLiteral("LSB") : QStringLiteral("USB")) {}

QString AleParserClass::AddWord(double time, int64_t preamble, const QString &word, int64_t ber,
                                int64_t &maxBerOut) {
    // Counted and timed before the repeat test, so a repeated word still counts towards the
    // minimum and puts off the time-out.
    ++numbersOfWordsRx_;
    currentTimestamp_ = time;
    lastTimeStamp_ = time;

    // Only the immediately preceding word counts as a repeat.
    if (preamble == lastPreamble_ && sameText(word, lastMsg_))
        return QString();
    lastPreamble_ = preamble;
    lastMsg_ = word;

    if (ber > maxBer_)
        maxBer_ = ber;
    maxBerOut = maxBer_;

    QString result = applyTransition(preamble, word);
    // The result already contains the earlier parts; left in place, they would also be put in
    // front of the next call. Clearing before the rejection below drops them for a rejected call
    // too.
    if (result.size() >= 2)
        previousMessagePart_.clear();
    if (settings_.prefsRejectIncompleteMessages && result.contains(kMissingWordMark))
        result.clear();
    return result;
}

QString AleParserClass::applyTransition(int64_t preamble, const QString &word) {
    const bool addressOpen = state_ >= kStateFirstWord && state_ <= kStateSecondData;
    QString result;
    switch (preamble) {
    case kPreambleTo:
        // The open call is formed first because openAddress wipes its words and type: TO ABC, then
        // TO DEF, returns TO ABC and leaves DEF open. Forming also clears lastWasTo_, so the flag
        // is set last.
        if (state_ == kStateIdle || addressOpen) {
            if (addressOpen)
                result = FormOurReturnMessage();
            openAddress(word, QStringLiteral("TO"));
            lastWasTo_ = true;
        }
        break;
    case kPreambleTis:
    case kPreambleTwas: {
        const QString callType = preamble == kPreambleTis ? QStringLiteral("TIS") : QStringLiteral("TWAS");
        if (state_ == kStateIdle) {
            openAddress(word, callType);
        } else if (addressOpen || state_ == kStateAfterFrom) {
            // After a TO call the identification is a further part of the same
            // transmission; after a TIS or TWAS call it closes that call.
            if (lastWasTo_)
                NewMessagePart(QString());
            else
                result = FormOurReturnMessage();
            openAddress(word, callType);
            lastWasTo_ = false;
        }
        break;
    }
    case kPreambleData:
        if (state_ == kStateIdle) {
            msg2_ = word;
        } else if (state_ == kStateFirstWord) {
            msg2_ = word;
            state_ = kStateFirstData;
        } else if (state_ == kStateFirstData) {
            // Two DATA words in a row mean the REP word between them is missing: ABC, DEF and JKL
            // become ABCDEF___JKL.
            mark(msg3_);
            msg4_ = word;
            state_ = kStateSecondData;
        } else if (state_ == kStateFirstRep) {
            // A gap marked when REP came first is filled now: TO ABC, REP GHI, DATA DEF reads
            // ABCDEFGHI.
            if (msg2_ == kMissingWordMark) {
                msg2_ = word;
                state_ = kStateFirstData;
            } else {
                msg4_ = word;
                state_ = kStateSecondData;
            }
        }
        break;
    case kPreambleRep:
        if (state_ == kStateIdle) {
            mark(msg2_);
            msg3_ = word;
        } else if (state_ == kStateFirstWord) {
            mark(msg2_);
            msg3_ = word;
            state_ = kStateFirstRep;
        } else if (state_ == kStateFirstData) {
            msg3_ = word;
            state_ = kStateFirstRep;
        } else if (state_ == kStateFirstRep) {
            mark(msg4_);
            msg5_ = word;
            result = completeCall();
        } else if (state_ == kStateSecondData) {
            msg5_ = word;
            result = completeCall();
        }
        break;
    case kPreambleFrom:
        // The FROM word itself is not kept. After it, only a TIS or TWAS word or closing the call
        // changes the state.
        if (addressOpen)
            state_ = kStateAfterFrom;
        break;
    case kPreambleCmd:
        if (addressOpen) {
            // A command is decoded once the open call has had a TO or an earlier command; a later
            // one replaces the text. Setting the flag makes a following TIS or TWAS join this call
            // as a further part instead of closing it.
            if (lastWasTo_)
                commandString_ = DecodeCmdMsg(word);
            lastWasTo_ = true;
            state_ = kStateFirstWord;
        }
        break;
    default: // THRU and values outside 0..7 change nothing
        break;
    }
    return result;
}

void AleParserClass::openAddress(const QString &word, const QString &callType) {
    clearAddressWords();
    msg1_ = word;
    type_ = callType;
    state_ = kStateFirstWord;
}

void AleParserClass::clearAddressWords() {
    msg1_.clear();
    msg2_.clear();
    msg3_.clear();
    msg4_.clear();
    msg5_.clear();
}

void AleParserClass::mark(QString &field) {
    if (field.isEmpty())
        field = kMissingWordMark;
}

// The time of the latest word and the largest BER stay set, so a later time-out still runs and
// resets them.
QString AleParserClass::completeCall() {
    const QString text = FormOurReturnMessage();
    // The call is finished: a later time-out must not form it again.
    clearAddressWords();
    type_.clear();
    state_ = kStateIdle;
    return text;
}

// Forming a text uses up the pending command and clears lastWasTo_, but leaves the address words
// and earlier parts for the caller to clear.
QString AleParserClass::FormOurReturnMessage() {
    lastWasTo_ = false;
    QString text =
        previousMessagePart_ + type_ + QLatin1Char(' ') + cutAtFill(msg1_ + msg2_ + msg3_ + msg4_ + msg5_);
    if (!commandString_.isEmpty()) {
        const QStringList parts = text.split(kPartSeparator);
        text = parts.front() + kPartSeparator + commandString_;
        for (qsizetype i = 1; i < parts.size(); ++i)
            text += kPartSeparator + parts[i];
        commandString_.clear();
    }
    return text;
}

// Keeps the call so far as the front of the next text: TO ABC is stored with a separator behind
// it, and a later TIS XYZ then reads TO ABC | TIS XYZ. Any text contains the empty one, so an
// empty part must skip the search.
void AleParserClass::NewMessagePart(const QString &part) {
    if (!part.isEmpty() && previousMessagePart_.contains(part))
        return;
    previousMessagePart_ = FormOurReturnMessage() + kPartSeparator + part;
}

// Leaves the word count, currentTimestamp_ and the last text alone, so the filters can still judge
// the call just closed.
void AleParserClass::Clear_variables() {
    state_ = kStateIdle;
    clearAddressWords();
    maxBer_ = 0;
    type_.clear();
    lastTimeStamp_ = 0.0;
    previousMessagePart_.clear();
    commandString_.clear();
}

QString AleParserClass::Heartbeat(int64_t kind, double time, int64_t &maxBerOut) {
    maxBerOut = maxBer_;
    // Zero stands for no word since the last close.
    if (kind != 8 || lastTimeStamp_ == 0.0)
        return QString();
    // With a dead time of 10 and the latest word at 100, a heartbeat at 109 leaves the call open
    // and one at 110 closes it.
    if (time - lastTimeStamp_ < static_cast<double>(settings_.prefsEndOfTxDeadTime))
        return QString();
    return closePendingCall();
}

QString AleParserClass::CloseAtEndOfData(int64_t &maxBerOut) {
    maxBerOut = maxBer_;
    if (lastTimeStamp_ == 0.0)
        return QString();
    return closePendingCall();
}

QString AleParserClass::closePendingCall() {
    QString text = FormOurReturnMessage();
    if (settings_.prefsRejectIncompleteMessages && text.contains(kMissingWordMark))
        text.clear();
    Clear_variables();
    // Matches none of the preambles 0 to 7, so the next transmission's first word cannot pass for
    // a repeat.
    lastPreamble_ = -1;
    lastMsg_.clear();
    lastWasTo_ = false;
    // With nothing pending the text is only the blank after an empty type, one character long, and
    // counts as no message.
    return text.size() >= 2 ? text : QString();
}

QString AleParserClass::CheckForDuplicateMessage(const QString &message) {
    if (message.isEmpty())
        return QString();
    if (settings_.prefsPrintDupes) {
        lastParseResult_ = message;
        return message;
    }
    if (std::fabs(currentTimestamp_ - lastMsgPrintTimestamp_) > kDuplicateWindowSeconds)
        lastParseResult_.clear();
    // Updated for dropped texts too, so a call repeated every 50 seconds is shown once and then
    // stays suppressed.
    lastMsgPrintTimestamp_ = currentTimestamp_;
    if (!sameText(message, lastParseResult_)) {
        lastParseResult_ = message;
        return message;
    }
    return QString();
}

QString AleParserClass::DidWeGetEnoughWords(const QString &message) {
    const int64_t count = numbersOfWordsRx_;
    numbersOfWordsRx_ = 0;
    if (count < settings_.prefsReqMinNumberOfWords) {
        // The duplicate check may already have stored this text; forgetting it lets the same call
        // through next time.
        lastParseResult_.clear();
        return QString();
    }
    return message;
}

QString AleParserClass::DecodeCmdMsg(const QString &word) {
    if (word.size() != 3)
        return QString();
    const int b1 = word[0].unicode();
    const int b2 = word[1].unicode();
    const int b3 = word[2].unicode();
    if (b1 == 'a') {
        // Two 7-bit codes form 14 bits, split from the top into 1, 3, 5 and 5. Codes 84 and 37
        // give 10789: KA=1 MP=2 SINAD=17 BER=5.
        const int v = b2 * 128 + b3;
        return QStringLiteral("KA=") + decimalText((v >> 13) & 1) + QStringLiteral(" MP=") +
               decimalText((v >> 10) & 7) + QStringLiteral(" SINAD=") + decimalText((v >> 5) & 31) +
               QStringLiteral(" BER=") + decimalText(v & 31);
    }
    return twoDigitHex(b1) + QLatin1Char(' ') + twoDigitHex(b2) + QLatin1Char(' ') + twoDigitHex(b3);
}

} // namespace ale
